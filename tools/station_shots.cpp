// Renders the main window's instruments in three situations to PNGs, for the
// documentation and for looking at the station without a screen:
//   station_shots <output folder>
// The station speaks the language its Setting.ini in the working folder
// names, English when there is none.
#include "dxui/CDlgTools.h"
#include "app/CMapDlg.h"
#include "MapLoading.h"
#include "terrova/MapWidget.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTimerEvent>

#include <cstdio>

namespace {

void cruise(TelemetryState &t)
{
    t.latitude = 25.0036f;
    t.longitude = 110.0002f;
    t.heading = 92.5f;
    t.gps_speed = 79.2f;
    t.target_speed = 72.0f;
    t.altitude = 201.4f;
    t.gps_altitude = 203.0f;
    t.target_altitude = 200;
    t.mode_nav = t.mode_circle = t.position_valid = true;
    t.servo_aileron = 1557;
    t.servo_elevator = 1494;
    t.servo_throttle = 1630;
    t.servo_rudder = 1521;
    t.battery1_voltage = 12.3f;
    t.battery2_voltage = 5.0f;
    t.current = 8.1f;
    t.consumed_charge = 412;
    t.temperature = 22.7f;
    t.satellites = 10;
    t.gps_data_rate = 5;
    t.ahrs_rate = 50;
    t.data_radio_rate = 22;
    t.target_distance = 400;
    t.clock_hour = 10;
    t.clock_minute = 42;
    t.clock_second = 7;
    t.clock_month = 12;
    t.clock_day = 12;
    t.clock_year = 26;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: station_shots <folder>\n");
        return 2;
    }
    CMapDlg dlg;
    dlg.initDialog();
    waitForMap(dlg.mapArea());
    dlg.resize(1280, 800);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // A frame before every tick, as while the aircraft is heard; without
    // them the instruments show that no link is there.
    bool heard = true;
    auto shoot = [&](const char *name) {
        QTimerEvent tick(dlg.tickTimerId());
        wire::FrameBody body {{0x04, 0x82, 0x86, 0xAA}};
        for (int i = 0; i < 120; ++i) {
            if (heard)
                dlg.messages().dispatch(platform::MSG_DOWNLINK_FRAME, 0x82, reinterpret_cast<platform::LParam>(&body));
            QCoreApplication::sendEvent(&dlg, &tick);
        }
        // The left column: instrument over the status panel, with the strip's start.
        QImage shot(320, 24 + 660, QImage::Format_ARGB32);
        shot.fill(Qt::black);
        QPainter p(&shot);
        p.drawImage(0, 24, dlg.leftPanel()->frontImage);
        p.drawImage(0, 24, dlg.flightDisplaySurface()->frontImage);
        p.end();
        const QString path = out.filePath(QString::fromLatin1(name));
        if (!shot.save(path))
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    };
    TelemetryState &t = dlg.telemetryForTest();
    cruise(t);
    shoot("level-flight.png");
    t.roll = 30;
    t.pitch = 10;
    t.heading = 135;
    shoot("bank-30-pitch-10.png");
    t.roll = 0;
    t.pitch = 0;
    t.alarm_flags = TelemetryState::ALARM_GPS_DOWN | TelemetryState::ALARM_ATTITUDE;
    t.gps_data_rate = 2;
    t.ahrs_error = 612;
    shoot("warnings.png");
    heard = false;
    shoot("no-link.png");
    if (dlg.mapArea())
        dlg.mapArea()->grab().save(out.filePath(QStringLiteral("map.png")));
    return 0;
}
