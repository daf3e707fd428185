// The simulated aircraft's port link never outlives it: made afresh over a
// stale one, removed with its owner note however the aircraft ends that it
// can see, and when it is killed outright, removed by the next aircraft to
// start, so the terminal number it named is never opened for someone
// else's terminal.
#include "wire/PortOwner.h"
#include "MessageLoop.h"
#include "Pty.h"
#include "SimProcess.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

bool linked(int port) { return QFileInfo(QStringLiteral("ports/COM%1").arg(port)).isSymLink(); }
bool noted(int port) { return QFileInfo::exists(QStringLiteral("ports/COM%1.lock").arg(port)); }

TEST(SimPortLink, ReplacedAtStartAndRemovedAtEveryEnd)
{
    ScratchFolder scratch;
    ASSERT_TRUE(QDir().mkpath("ports"));
    ASSERT_EQ(::symlink("/dev/pts/999999", "ports/COM4"), 0); // left by a killed run
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGSEGV, SIGABRT, SIGTRAP}) {
        SCOPED_TRACE(signal);
        SimProcess aircraft(4);
        ASSERT_TRUE(aircraft.ready()) << aircraft.output().toStdString();
        ASSERT_TRUE(linked(4));
        EXPECT_NE(QFileInfo("ports/COM4").symLinkTarget(), "/dev/pts/999999");
        EXPECT_EQ(portowner::claimOf("ports/COM4"), portowner::Claim::Held);
        ASSERT_EQ(::kill(pid_t(aircraft.pid()), signal), 0);
        ASSERT_TRUE(aircraft.finished(5000));
        EXPECT_FALSE(linked(4));
        EXPECT_FALSE(noted(4));
    }
}

TEST(SimPortLink, AKilledAircraftsLinkGoesWithTheNextStart)
{
    ScratchFolder scratch;
    {
        SimProcess killed(4);
        ASSERT_TRUE(killed.ready()) << killed.output().toStdString();
        ASSERT_EQ(::kill(pid_t(killed.pid()), SIGKILL), 0);
        ASSERT_TRUE(killed.finished(5000));
    }
    ASSERT_TRUE(linked(4)); // nothing could remove it
    ASSERT_TRUE(noted(4));
    EXPECT_EQ(portowner::claimOf("ports/COM4"), portowner::Claim::Orphaned);

    // Another aircraft, on another port, holding its own link; a third
    // starting meanwhile takes away only what has no owner any more.
    SimProcess running(6);
    ASSERT_TRUE(running.ready());
    EXPECT_FALSE(linked(4));
    EXPECT_FALSE(noted(4));
    SimProcess another(5);
    ASSERT_TRUE(another.ready());
    EXPECT_TRUE(linked(6));
    EXPECT_EQ(portowner::claimOf("ports/COM6"), portowner::Claim::Held);
    // Nor does it take a port a running aircraft holds.
    SimProcess twin(6);
    EXPECT_TRUE(twin.finished(5000));
    EXPECT_FALSE(twin.output().contains("->"));
    EXPECT_EQ(portowner::claimOf("ports/COM6"), portowner::Claim::Held);
}

} // namespace
