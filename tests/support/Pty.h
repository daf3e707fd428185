#pragma once
// A real pseudo-terminal for link tests: the test holds the far end and
// points ports/COMn in a scratch folder at the terminal side.

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TestPty {
public:
    TestPty();
    ~TestPty();
    bool ok() const { return master_ >= 0; }
    const std::string &device() const { return device_; }
    int masterFd() const { return master_; }
    // Links ports/COM<port> (relative to the current directory) to the terminal.
    bool linkAs(int port);
    bool write(const std::vector<std::uint8_t> &bytes);
    std::vector<std::uint8_t> readAll();
    // Closes the far end: the terminal side hangs up.
    void hangUp();

private:
    int master_ = -1;
    std::string device_;
};

// Switches into a fresh temporary folder for the life of the object.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QString previous_;
};
