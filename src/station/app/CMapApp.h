#pragma once

#include <QApplication>

// The application: prepares the toolkit, then runs the main window for the
// life of the process.
class CMapApp : public QApplication {
    Q_OBJECT
public:
    CMapApp(int &argc, char **argv);
    // Runs the main window; returns the process's exit code.
    int InitInstance();
};
