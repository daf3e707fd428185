/*
 * Loads a shared library from the folder named by CORVANE_BIN and looks up its exports by name. It
 * checks that the folder found from a function's address matches that folder's resolved path.
 * Moving a Module hands its open library to the new object. A missing file or a file that is not a
 * library leaves the Module closed, with a non-empty error.
 */
#include "platform/Module.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace {

std::string binFolder() { return std::string(std::getenv("CORVANE_BIN")) + "/"; }

TEST(Module, BindsExportsByNameAndFindsItsFolder)
{
    platform::Module module(binFolder() + "test_module.so");
    ASSERT_TRUE(module.isOpen()) << module.error();
    auto answer = module.function<int (*)()>("test_module_answer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(module.symbol("no_such_export"), nullptr);
    char resolved[4096];
    ASSERT_NE(realpath(binFolder().c_str(), resolved), nullptr);
    // realpath resolves any symlinks in the folder's path, and the trailing slash is appended
    // because moduleFolder's result is expected to end with one.
    EXPECT_EQ(platform::moduleFolder(reinterpret_cast<const void *>(answer)), std::string(resolved) + "/");

    platform::Module moved(std::move(module));
    EXPECT_FALSE(module.isOpen());
    EXPECT_TRUE(moved.isOpen());
}

TEST(Module, MissingOrBrokenFilesAreRefused)
{
    platform::Module missing(binFolder() + "absent.so");
    EXPECT_FALSE(missing.isOpen());
    EXPECT_NE(missing.error().find("absent.so"), std::string::npos);
    EXPECT_EQ(missing.symbol("test_module_answer"), nullptr);

    char path[] = "/tmp/notamoduleXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "garbage", 7), 7);
    close(fd);
    platform::Module broken(path);
    EXPECT_FALSE(broken.isOpen());
    EXPECT_FALSE(broken.error().empty());
    unlink(path);
}

} // namespace
