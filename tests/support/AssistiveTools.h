#pragma once
// Switches Qt's accessibility on as a screen reader's presence does. The
// offscreen platform never has a reader, so its accessibility stays off and
// no change would be told; switched on, every notice goes through Qt's own
// path to the listener the test installs.

#include <QAccessible>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

inline bool setAssistiveToolsListening(bool on)
{
    QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration();
    QPlatformAccessibility *accessibility = integration ? integration->accessibility() : nullptr;
    if (!accessibility)
        return false;
    accessibility->setActive(on);
    return QAccessible::isActive() == on;
}
