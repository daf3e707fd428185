#pragma once
// Serial ports are numbered as the operator knows them, COM1 ... COM1024.
// Port n opens, in this order:
//   1. "ports/COMn" in the current directory (the folder of Setting.ini), a
//      symbolic link or device node the operator points at any terminal
//      device: /dev/ttyUSB0, /dev/ttyACM0, a pseudo-terminal, ...
//   2. otherwise /dev/ttyS<n-1>, the usual place of the n-th serial port.
// Nothing is rebuilt or restarted to repoint a port: the link is read at
// every open.

#include <string>

namespace serial {

constexpr int MIN_PORT = 1;
constexpr int MAX_PORT = 1024;

std::string portsFolder();
// The path the port opens through (the link itself when one exists).
std::string portDevicePath(int port);
// The device that path reaches, or an empty string when nothing is there.
std::string portDeviceTarget(int port);
// What the port list shows for port n: "COMn" and the device it reaches.
std::string portListLabel(int port);

} // namespace serial
