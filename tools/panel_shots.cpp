// Renders each page of the tool panel to a PNG, for looking at the panel
// without a screen:
//   panel_shots <output folder>
#include "dxui/CDlgTools.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: panel_shots <folder>\n");
        return 2;
    }
    QWidget main;
    main.resize(1280, 800);
    DxContext dx;
    CreateDxContext(&main, dx);
    CDlgTools panel;
    panel.setRenderContext(&dx);
    panel.show();
    panel.BuildPages();
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (int i = 0; i < CDlgTools::PAGES; ++i) {
        panel.showPage(i);
        const QString path = out.filePath(QStringLiteral("page%1.png").arg(i + 1));
        if (!panel.grab().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
