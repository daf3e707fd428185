#pragma once
// Serial ports are numbered as the operator knows them, COM1 ... COM1024.
// Port n opens, in this order:
//   1. "ports/COMn" in the current directory (the folder of Setting.ini), a
//      symbolic link or device node the operator points at any terminal
//      device: /dev/ttyUSB0, /dev/ttyACM0, a pseudo-terminal, ...
//   2. otherwise /dev/ttyS<n-1>, the usual place of the n-th serial port.
// Nothing is rebuilt or restarted to repoint a port: the link is read at
// every open. A link that a program made for a terminal of its own (the
// simulated aircraft) carries an owner note beside it, and opens only while
// that program still holds the terminal (wire/PortOwner.h).

#include <string>
#include <vector>

namespace serial {

constexpr int MIN_PORT = 1;
constexpr int MAX_PORT = 1024;

std::string portsFolder();
// The path the port opens through (the link itself when one exists).
std::string portDevicePath(int port);
// The device that path reaches, or an empty string when nothing is there.
std::string portDeviceTarget(int port);
// What the port list shows for port n: "COMn" and the device it reaches,
// or, for a link whose target has gone, that target marked missing, and for
// a link whose program has gone, marked stale.
std::string portListLabel(int port);

// Whether the port's link was made by a program for its own terminal and
// that program holds it no more: the terminal's number may be someone
// else's now.
bool portLinkStale(int port);

// Whether a terminal device is some session's controlling terminal: a login,
// a shell's window. A radio's port never is; a stale link may name one (a
// pseudo-terminal number given to another program), and it is not ours.
bool terminalInUse(const std::string &device);

// One entry of the port list.
struct PortChoice {
    int port = 0;       // the COM number; 0 for a device that has none yet
    std::string device; // the device it opens (for a link, what the link names)
    std::string name;   // "COM3", or the device's own name ("ttyUSB0")
    std::string label;  // the name and what it reaches, as the list shows it
};
// The ports that exist, in this order: the links in the ports folder (by
// number, a link whose target is missing included and marked so), then the
// serial ports the machine has (ttyS with a UART behind it, by the serial
// core's report in `sysTty`), then the USB and ACM serial devices no link
// names yet. `devFolder` and `sysTty` are /dev and /sys/class/tty.
std::vector<PortChoice> availablePorts(const std::string &devFolder = "/dev",
                                       const std::string &sysTty = "/sys/class/tty");
// Gives a device without a COM number the first free one: a link in the
// ports folder. Returns the number, or 0 when no link could be made.
int linkDevice(const std::string &device);

} // namespace serial
