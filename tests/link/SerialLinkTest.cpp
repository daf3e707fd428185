// The serial path over a real pseudo-terminal: monitor thread, message 1642,
// the drain on the interface thread, and message 1212.
#include "link/DataLink.h"
#include "wire/Frame.h"
#include "LinkStation.h"
#include "MessageLoop.h"
#include "link/PortMap.h"
#include "wire/PortOwner.h"
#include "Pty.h"
#include "SimProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void writeFile(const char *path, const char *content)
{
    QFile file(QString::fromLatin1(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

Bytes frame(std::uint8_t type, Bytes data)
{
    Bytes out(data.size() + 6);
    out.resize(wire::buildFrame(type, data.data(), data.size(), out.data()));
    return out;
}

// The link's window, keeping every delivered frame and every failure.
struct Station : LinkStation {
    std::vector<Bytes> frames;
    std::vector<int> failedPorts;
    int lostPort = 0;

    Station()
    {
        link.reportOpenFailure = [this](int port) { failedPorts.push_back(port); };
        link.onLinkLost = [this](int port) { lostPort = port; };
        onFrame = [this](wire::FrameBody &body) { frames.emplace_back(body.bytes, body.bytes + body.length()); };
    }
};

class SerialLink : public ::testing::Test {
protected:
    ScratchFolder scratch;
    TestPty pty;
    Station station;

    void SetUp() override
    {
        ASSERT_TRUE(pty.ok());
        ASSERT_TRUE(pty.linkAs(3));
    }
};

TEST_F(SerialLink, FramesArriveAsMessages)
{
    station.link.toggle(3, 115200, &station.window);
    ASSERT_TRUE(station.link.is_open());
    EXPECT_EQ(serial::portDeviceTarget(3), pty.device());
    EXPECT_EQ(serial::portListLabel(3), "COM3 (" + pty.device() + ")");

    const Bytes a = frame(0xF3, Bytes(14, 0x01));
    const Bytes b = frame(0x82, {});
    ASSERT_TRUE(pty.write(a));
    ASSERT_TRUE(processUntil([&] { return station.frames.size() == 1; }, 3000));
    // A frame split over two writes, some time apart.
    ASSERT_TRUE(pty.write(Bytes(b.begin(), b.begin() + 3)));
    processFor(30);
    ASSERT_TRUE(pty.write(Bytes(b.begin() + 3, b.end())));
    ASSERT_TRUE(processUntil([&] { return station.frames.size() == 2; }, 3000));
    EXPECT_EQ(station.frames[0], Bytes(a.begin() + 2, a.end()));
    EXPECT_EQ(station.frames[1], Bytes(b.begin() + 2, b.end()));

    // The station's bytes reach the far end unchanged.
    const Bytes command = frame(0xD2, {0x01});
    ASSERT_EQ(station.link.com().write(command.data(), command.size()), static_cast<long>(command.size()));
    Bytes heard;
    ASSERT_TRUE(processUntil(
        [&] {
            const Bytes more = pty.readAll();
            heard.insert(heard.end(), more.begin(), more.end());
            return heard.size() >= command.size();
        },
        3000));
    EXPECT_EQ(heard, command);
}

TEST_F(SerialLink, NothingPostedWhileTheLineIsQuiet)
{
    station.link.toggle(3, 19200, &station.window);
    ASSERT_TRUE(station.link.is_open());
    processFor(300);
    EXPECT_EQ(station.notices, 0);
}

TEST_F(SerialLink, UnreadBytesDoNotFloodTheWindow)
{
    // While the window has not drained the port, the monitor posts once.
    station.window.setHandler(platform::MSG_SERIAL_DATA, [this](platform::WParam, platform::LParam) {
        ++station.notices;
        return platform::LResult(0);
    });
    station.link.toggle(3, 19200, &station.window);
    ASSERT_TRUE(pty.write(frame(0x82, {})));
    processFor(300);
    EXPECT_EQ(station.notices, 1);
}

TEST_F(SerialLink, RefusedPortsReportAndStayClosed)
{
    for (int port : {0, 1025, -1}) {
        station.link.toggle(port, 19200, &station.window);
        EXPECT_FALSE(station.link.is_open());
    }
    // A speed the line cannot run at, and a port with no device behind it.
    station.link.toggle(3, 12345, &station.window);
    EXPECT_FALSE(station.link.is_open());
    ASSERT_EQ(::symlink("/nonexistent/tty", "ports/COM9"), 0);
    station.link.toggle(9, 19200, &station.window);
    EXPECT_FALSE(station.link.is_open());
    EXPECT_EQ(station.failedPorts, (std::vector<int> {0, 1025, -1, 3, 9}));
}

TEST_F(SerialLink, ARegularFileIsNotAPort)
{
    ASSERT_TRUE(QFile(QStringLiteral("ports/COM8")).open(QIODevice::WriteOnly));
    station.link.toggle(8, 19200, &station.window);
    EXPECT_FALSE(station.link.is_open());
    EXPECT_EQ(station.failedPorts, (std::vector<int> {8}));
}

TEST_F(SerialLink, ToggleOnAnOpenLinkClosesItAndItsLog)
{
    station.link.toggle(3, 19200, &station.window);
    ASSERT_TRUE(station.link.is_open());
    station.link.attachFlightLog(std::fopen("flight.log", "w"));
    ASSERT_NE(station.link.flightLog(), nullptr);
    station.link.toggle(0, 0, nullptr); // arguments are ignored when closing
    EXPECT_FALSE(station.link.is_open());
    EXPECT_EQ(station.link.flightLog(), nullptr);
    EXPECT_TRUE(station.failedPorts.empty());
    // Reopening works, and frames flow again.
    station.link.toggle(3, 19200, &station.window);
    ASSERT_TRUE(station.link.is_open());
    ASSERT_TRUE(pty.write(frame(0x82, {})));
    EXPECT_TRUE(processUntil([&] { return station.frames.size() == 1; }, 3000));
}

TEST_F(SerialLink, CloseWakesTheMonitorAtOnce)
{
    station.link.toggle(3, 19200, &station.window);
    ASSERT_TRUE(station.link.is_open());
    processFor(50); // the monitor is now parked in its wait
    QElapsedTimer clock;
    clock.start();
    station.link.toggle(3, 19200, &station.window);
    // The wait has no timeout: only the wake-up can have ended it.
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_FALSE(station.link.is_open());
}

TEST_F(SerialLink, VanishingDeviceClosesTheLink)
{
    station.link.toggle(3, 19200, &station.window);
    ASSERT_TRUE(station.link.is_open());
    pty.hangUp();
    ASSERT_TRUE(processUntil([&] { return !station.link.is_open(); }, 3000));
    EXPECT_EQ(station.lostPort, 3);
    // Nothing keeps posting once the device is gone.
    const int notices = station.notices;
    processFor(200);
    EXPECT_EQ(station.notices, notices);
}

TEST_F(SerialLink, SomeoneElsesTerminalIsNeverOpened)
{
    // A link left naming a terminal number that another program now holds
    // as its session's terminal (a shell's window): refused, untouched.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t session = ::fork();
    ASSERT_GE(session, 0);
    if (session == 0) {
        ::setsid();
        const int fd = ::open(pty.device().c_str(), O_RDWR); // becomes its terminal
        const char ok = fd >= 0 ? 'y' : 'n';
        [[maybe_unused]] ssize_t n = ::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    station.link.toggle(3, 19200, &station.window);
    EXPECT_FALSE(station.link.is_open());
    EXPECT_EQ(station.failedPorts, std::vector<int> {3});
    EXPECT_EQ(serial::portListLabel(3), "COM3 (" + pty.device() + ", a terminal in use)");
    ::kill(session, SIGKILL);
    ::waitpid(session, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // Once nobody holds it, it is a port like any other.
    station.link.toggle(3, 19200, &station.window);
    EXPECT_TRUE(station.link.is_open());
}

// A process that is alive and holds no terminal at all.
struct Bystander {
    pid_t pid = ::fork();
    Bystander()
    {
        if (pid == 0) {
            for (int fd = 3; fd < 4096; ++fd) // what it inherited is not its own
                ::close(fd);
            ::pause();
            ::_exit(0);
        }
    }
    ~Bystander()
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
};

TEST_F(SerialLink, AnOwnerNoteDecidesWhetherALinkMayOpen)
{
    Bystander bystander;
    ASSERT_GT(bystander.pid, 0);
    const pid_t gone = ::fork(); // a process that has ended
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    using portowner::Claim;
    const struct {
        const char *name;
        const char *note; // written as it is; %d the process, %s the terminal
        long pid;
        Claim claim;
    } cases[] = {
        {"no note: the operator's own link", nullptr, 0, Claim::None},
        {"its program holds the terminal", "%ld %s\n", long(::getpid()), Claim::Held},
        {"its program has ended", "%ld %s\n", long(gone), Claim::Orphaned},
        {"the process number is someone else's now", "%ld %s\n", long(bystander.pid), Claim::Orphaned},
        {"the link was pointed elsewhere since", "%ld /dev/pts/999999\n", long(gone), Claim::None},
        {"not a note", "COM3 belongs to the radio\n", 0, Claim::None},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink("ports/COM3.lock");
        if (c.note) {
            char text[256];
            std::snprintf(text, sizeof text, c.note, c.pid, pty.device().c_str());
            writeFile("ports/COM3.lock", text);
        }
        EXPECT_EQ(portowner::claimOf("ports/COM3"), c.claim);
        const bool stale = c.claim == Claim::Orphaned;
        EXPECT_EQ(serial::portLinkStale(3), stale);
        EXPECT_EQ(serial::portListLabel(3), "COM3 (" + std::string(stale ? "stale: " : "") + pty.device() + ")");
        station.failedPorts.clear();
        station.link.toggle(3, 19200, &station.window);
        EXPECT_EQ(station.link.is_open(), !stale);
        EXPECT_EQ(station.failedPorts.empty(), !stale);
        if (station.link.is_open())
            station.link.toggle(0, 0, nullptr);
    }
}

TEST_F(SerialLink, AKilledAircraftsLinkIsNotOpenedForTheNextOwnerOfItsTerminal)
{
    auto aircraft = std::make_unique<SimProcess>(4);
    ASSERT_TRUE(aircraft->ready()) << aircraft->output().toStdString();
    station.link.toggle(4, 115200, &station.window);
    ASSERT_TRUE(station.link.is_open()); // its own link, held
    station.link.toggle(0, 0, nullptr);
    const std::string device = QFileInfo("ports/COM4").symLinkTarget().toStdString();
    ::kill(pid_t(aircraft->pid()), SIGKILL);
    ASSERT_TRUE(aircraft->finished(5000));
    aircraft.reset();
    ASSERT_TRUE(QFileInfo("ports/COM4").isSymLink()); // nothing could remove it

    // Another program is given the terminal's number: a window, an editor's
    // console, a test like this one.
    std::vector<std::unique_ptr<TestPty>> taken;
    while (taken.size() < 64 && (taken.empty() || taken.back()->device() != device))
        taken.push_back(std::make_unique<TestPty>());
    if (taken.back()->device() != device)
        GTEST_SKIP() << device << " went to another program of the machine";
    TestPty &stranger = *taken.back();

    station.link.toggle(4, 115200, &station.window);
    EXPECT_FALSE(station.link.is_open());
    EXPECT_EQ(station.failedPorts, std::vector<int> {4});
    station.link.write_frame(1, std::array<std::int32_t, 1> {0x80}.data());
    processFor(100);
    EXPECT_TRUE(stranger.readAll().empty()); // nothing of ours reached it
    EXPECT_EQ(serial::portListLabel(4), "COM4 (stale: " + device + ")");
}

TEST_F(SerialLink, BurstsLargerThanAReadAllArrive)
{
    // 40 frames written at once, as a stalled interface thread finds them:
    // the drain takes them in reads the receiver keeps, so none is lost.
    station.link.toggle(3, 115200, &station.window);
    Bytes burst;
    std::vector<Bytes> bodies;
    for (int i = 0; i < 40; ++i) {
        const Bytes f = frame(0xF3, Bytes(14, static_cast<std::uint8_t>(i)));
        burst.insert(burst.end(), f.begin(), f.end());
        bodies.emplace_back(f.begin() + 2, f.end());
    }
    ASSERT_TRUE(pty.write(burst));
    processUntil([&] { return station.frames.size() >= 40; }, 3000);
    EXPECT_EQ(station.frames, bodies);
    EXPECT_EQ(station.drops, 0);
}

TEST_F(SerialLink, PortListShowsWhatEachNameReaches)
{
    // A machine of its own: one UART (ttyS1), one that is only a node
    // (ttyS0), two USB adapters of which one has a link already.
    QDir().mkpath("sys/ttyS0");
    QDir().mkpath("sys/ttyS1");
    QDir().mkpath("dev");
    writeFile("sys/ttyS0/type", "0\n");
    writeFile("sys/ttyS1/type", "4\n");
    for (const char *node : {"dev/ttyS0", "dev/ttyS1", "dev/ttyUSB0", "dev/ttyUSB1", "dev/ttyACM0x"})
        writeFile(node, "");
    const std::string here = QDir::currentPath().toStdString();
    ASSERT_EQ(::symlink((here + "/dev/ttyUSB1").c_str(), "ports/COM7"), 0);
    ASSERT_EQ(::symlink("/dev/pts/999999", "ports/COM12"), 0); // what made it is gone

    const std::vector<serial::PortChoice> ports = serial::availablePorts(here + "/dev", here + "/sys");
    std::vector<std::string> labels;
    std::vector<int> numbers;
    for (const serial::PortChoice &p : ports) {
        labels.push_back(p.label);
        numbers.push_back(p.port);
    }
    EXPECT_EQ(numbers, (std::vector<int> {3, 7, 12, 2, 0}));
    EXPECT_EQ(labels, (std::vector<std::string> {
                          "COM3 (" + pty.device() + ")",
                          "COM7 (" + here + "/dev/ttyUSB1)",
                          "COM12 (missing: /dev/pts/999999)",
                          "COM2 (" + here + "/dev/ttyS1)",
                          "ttyUSB0 (" + here + "/dev/ttyUSB0)",
                      }));

    // Chosen, a device without a number gets the first free one as a link.
    const int given = serial::linkDevice(ports.back().device);
    ASSERT_GT(given, 0);
    EXPECT_EQ(serial::portDeviceTarget(given), here + "/dev/ttyUSB0");
}

} // namespace
