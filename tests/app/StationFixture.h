#pragma once
// A whole station on the offscreen platform in a scratch folder: its default
// map is a small geoset there, and COM2 is a real pseudo-terminal the test
// holds the far end of.

#include "dxui/CDlgTools.h"
#include "app/CMapDlg.h"
#include "map/CTerrovaApp.h"
#include "Files.h"
#include "wire/Frame.h"
#include "text/LanguageTable.h"
#include "terrova/MapWidget.h"
#include "MapLoading.h"
#include "MessageLoop.h"
#include "Pty.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

class StationFixture : public ::testing::Test {
protected:
    ScratchFolder scratch;
    TestPty pty;
    std::unique_ptr<CMapDlg> dlg;

    // Whether the default map exists when the station starts.
    virtual bool withMap() const { return true; }

    void SetUp() override
    {
        if (withMap()) {
            QDir().mkpath("Asia Map");
            QFile land("Asia Map/land.json");
            ASSERT_TRUE(land.open(QIODevice::WriteOnly));
            land.write(R"({"type": "Polygon", "coordinates": [[[109,24],[111,24],[111,26],[109,24]]]})");
            land.close();
            QFile geoset("Asia Map/ASIA.gst");
            ASSERT_TRUE(geoset.open(QIODevice::WriteOnly));
            geoset.write("name = Test\ncentre = 110 25\nscale = 200\nlayer = vector land.json\n");
        }
        ASSERT_TRUE(pty.linkAs(2));
        dlg = std::make_unique<CMapDlg>();
        dlg->initDialog();
        processFor(30);
        ASSERT_TRUE(dlg->isInitialised());
        ASSERT_TRUE(waitForMap(dlg->mapArea()));
        closeBoxes();
    }
    void TearDown() override
    {
        dlg.reset();
        closeBoxes();
    }

    void press(int controlId, int pageId) { dlg->OnCommand(controlId, pageId); }
    void openPort() { dlg->dataLink()->toggle(2, 19200, &dlg->messages()); }

    // The texts of the message boxes shown, closing them.
    QStringList closeBoxes()
    {
        QStringList texts;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                texts << box->windowTitle() + "|" + box->text();
                box->close();
            }
        processFor(5);
        return texts;
    }

    // What reaches the far end of the port within `ms`.
    Bytes heard(int ms)
    {
        Bytes all;
        processUntil(
            [&] {
                const Bytes more = pty.readAll();
                all.insert(all.end(), more.begin(), more.end());
                return false;
            },
            ms);
        return all;
    }

    static Bytes frameOf(const Bytes &command)
    {
        Bytes out(command.size() + 5);
        out.resize(wire::buildFrame(command.data(), command.size(), out.data()));
        return out;
    }
};
