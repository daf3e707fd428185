/*
 * Starts the station and exits with the result of InitInstance.
 */
#include "CMapApp.h"

int main(int argc, char **argv)
{
    CMapApp app(argc, argv);
    return app.InitInstance();
}
