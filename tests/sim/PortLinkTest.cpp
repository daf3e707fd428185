// The simulated aircraft's port link never outlives it: made afresh over a
// stale one, removed however the aircraft ends, a crash included, so the
// terminal number it named is never opened for someone else's terminal.
#include "MessageLoop.h"
#include "Pty.h"
#include "SimProcess.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

bool linked() { return QFileInfo("ports/COM4").isSymLink(); }

TEST(SimPortLink, ReplacedAtStartAndRemovedAtEveryEnd)
{
    ScratchFolder scratch;
    ASSERT_TRUE(QDir().mkpath("ports"));
    ASSERT_EQ(::symlink("/dev/pts/999999", "ports/COM4"), 0); // left by a killed run
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT}) {
        SCOPED_TRACE(signal);
        SimProcess aircraft(4);
        ASSERT_TRUE(aircraft.ready()) << aircraft.output().toStdString();
        ASSERT_TRUE(linked());
        EXPECT_NE(QFileInfo("ports/COM4").symLinkTarget(), "/dev/pts/999999");
        ASSERT_EQ(::kill(pid_t(aircraft.pid()), signal), 0);
        ASSERT_TRUE(aircraft.finished(5000));
        EXPECT_FALSE(linked());
    }
}

} // namespace
