/*
 * Names and versions the Qt application, then runs the main window modally and returns 0 once that
 * window closes.
 */
#include "CMapApp.h"

#include "CMapDlg.h"

CMapApp::CMapApp(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Corvane"));
    setApplicationVersion(QStringLiteral(CORVANE_VERSION));
    setQuitOnLastWindowClosed(false);
}

int CMapApp::InitInstance()
{
    auto dialog = std::make_unique<CMapDlg>();
    dialog->initDialog();
    dialog->exec();
    dialog.reset();
    return 0;
}
