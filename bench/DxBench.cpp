// The cost of drawing through the render core: one button redraw, a full
// repaint of each page of the tool panel (every Dx control drawn and
// presented), and one drawing of the flight display and of the status panel
// with values that changed, on the offscreen platform.
#include "dxui/CButtonDx.h"
#include "dxui/CDlgTools.h"
#include "instruments/FlightDisplay.h"
#include "text/LanguageTable.h"
#include "instruments/StatusPanel.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

struct Station {
    QWidget main;
    DxContext dx;
    CDlgTools panel;
    Station()
    {
        main.resize(1280, 800);
        CreateDxContext(&main, dx);
        panel.setRenderContext(&dx);
        panel.show();
        panel.BuildPages();
    }
};

Station *current = nullptr; // lives inside main, with the application

Station &station() { return *current; }

void BM_ButtonRedraw(benchmark::State &state)
{
    CButtonDx *button = station().panel.button(147, 1086);
    for (auto _ : state)
        button->DrawButton();
    state.SetLabel("RC on the Control page");
}

void BM_PageRepaint(benchmark::State &state)
{
    static const int pages[] = {147, 148, 149, 150, 151};
    const int page = pages[state.range(0)];
    station().panel.showPage(static_cast<int>(state.range(0)));
    for (auto _ : state)
        station().panel.repaintPage(page);
    state.SetLabel(std::to_string(page));
}

// As in a turn: roll, heading and the tapes move a little every drawing.
void BM_FlightDisplay(benchmark::State &state)
{
    static QWidget surface;
    surface.resize(FlightDisplay::WIDTH, FlightDisplay::HEIGHT);
    static FlightDisplay display;
    if (!display.created())
        display.create(&station().dx, station().main.font());
    TelemetryState t;
    LinkHealth live;
    live.stale = false;
    int i = 0;
    for (auto _ : state) {
        t.heading = float(i % 360);
        t.roll = 20.0f + float(i % 3);
        t.pitch = 2.0f + float(i % 2);
        t.gps_speed = 80.0f + float(i % 7);
        t.altitude = 200.0f + float(i % 5);
        ++i;
        display.DrawFlightDisplay(&station().dx, &surface, t, false, live);
    }
}

void BM_StatusPanel(benchmark::State &state)
{
    static QWidget panel;
    panel.resize(320, 700);
    static StatusPanel readouts;
    readouts.create(&station().dx, station().main.font());
    TelemetryState t;
    LinkHealth live;
    live.stale = false;
    int i = 0;
    for (auto _ : state) {
        t.servo_aileron = 1500.0f + float(i % 40);
        t.latitude = 25.0f + float(i % 100) * 1e-4f;
        ++i;
        readouts.DrawStatusPanel(&station().dx, &panel, t, live);
    }
}

BENCHMARK(BM_ButtonRedraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlightDisplay)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StatusPanel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageRepaint)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    LanguageTable::instance().LoadLanguageTable(0, LanguageTable::ENGLISH, {});
    {
        Station s;
        current = &s;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        current = nullptr;
    }
    return 0;
}
