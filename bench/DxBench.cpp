// The cost of drawing through the render core: one button redraw, and a full
// repaint of each page of the tool panel (every Dx control drawn and
// presented), on the offscreen platform.
#include "CButtonDx.h"
#include "CDlgTools.h"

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

BENCHMARK(BM_ButtonRedraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageRepaint)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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
