/*
 * Tests readRegularFile and RegularFile. Both open a path only if it is a regular file no larger
 * than a given byte limit. A FIFO, a device, a folder, a missing name and an oversize file are
 * each refused with their own Failure value, and the error text names the path. A file that grows
 * past its limit after opening stops being read with TooLarge.
 */
#include "platform/RegularFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Failure = platform::RegularFile::Failure;

// Every name a hostile file could give is refused at once, with its reason,
// and a regular file within the limit is read whole.
TEST(RegularFile, RefusesWhatIsNotARegularFileWithinItsLimit)
{
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString();
    const std::string fifo = base + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string small = base + "/small";
    {
        const int fd = ::open(small.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_EQ(::write(fd, "0123456789", 10), 10);
        ::close(fd);
    }
    struct Case {
        std::string path;
        std::int64_t limit;
        Failure failure;
    };
    // clang-format off
    const Case cases[] = {
        {small, 10, Failure::None},
        {small, 9, Failure::TooLarge},
        {fifo, 1 << 20, Failure::NotRegular},
        {"/dev/zero", 1 << 20, Failure::NotRegular},
        {base, 1 << 20, Failure::NotRegular},
        {base + "/missing", 1 << 20, Failure::Open},
    };
    // clang-format on
    for (const Case &c : cases) {
        // Each case is timed to show that a FIFO with no writer, or an endless device, is refused
        // without blocking. Five seconds is the bound on any hang.
        const auto started = std::chrono::steady_clock::now();
        std::string data, error;
        const bool ok = platform::readRegularFile(c.path, c.limit, data, error);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << c.path;
        // Success must match Failure::None exactly, and every failure's message must contain the
        // path.
        EXPECT_EQ(ok, c.failure == Failure::None) << c.path << ": " << error;
        if (ok)
            EXPECT_EQ(data, "0123456789");
        else
            EXPECT_NE(error.find(c.path), std::string::npos) << error;
        platform::RegularFile file;
        std::string why;
        file.open(c.path, c.limit, why);
        EXPECT_EQ(file.failure(), c.failure) << c.path;
    }
}

// A file that grows past its limit while it is read stops there with an error.
TEST(RegularFile, AFileThatGrowsPastItsLimitIsCutWithAnError)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("growing").toStdString();
    const int out = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_EQ(::write(out, "abcd", 4), 4);
    platform::RegularFile file;
    std::string error;
    // The limit is 6 and 4 bytes exist when the file is opened, so the open succeeds. The 6 bytes
    // written next bring the file to 10.
    ASSERT_TRUE(file.open(path, 6, error)) << error;
    ASSERT_EQ(::write(out, "efghij", 6), 6);
    ::close(out);
    char buffer[64];
    std::int64_t total = 0, n;
    while ((n = file.read(buffer, sizeof buffer, error)) > 0)
        total += n;
    EXPECT_EQ(n, -1);
    EXPECT_EQ(file.failure(), Failure::TooLarge);
    // At most 7 bytes, one past the limit of 6, are handed out before read returns -1.
    EXPECT_LE(total, 7);
}

} // namespace
