#include "PortMap.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace serial {

std::string portsFolder() { return "ports"; }

std::string portDevicePath(int port)
{
    const std::string linked = portsFolder() + "/COM" + std::to_string(port);
    struct stat st {};
    if (lstat(linked.c_str(), &st) == 0)
        return linked;
    return "/dev/ttyS" + std::to_string(port - 1);
}

std::string portDeviceTarget(int port)
{
    char resolved[PATH_MAX];
    if (!realpath(portDevicePath(port).c_str(), resolved))
        return {};
    return resolved;
}

std::string portListLabel(int port)
{
    std::string label = "COM" + std::to_string(port);
    const std::string target = portDeviceTarget(port);
    label += target.empty() ? " (no device)" : " (" + target + ")";
    return label;
}

} // namespace serial
