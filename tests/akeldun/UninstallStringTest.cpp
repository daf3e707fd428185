// Splitting an uninstall string into the uninstaller and its file.
#include "akeldun/UninstallString.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(UninstallString, SplitsAtTheOptionNotAtEveryHyphen)
{
    struct Case {
        const char *text;
        std::optional<akeldun::UninstallCommand> expected;
    };
    const Case cases[] = {
        {"/opt/map/uninstall -f/opt/map/files", {{"/opt/map/uninstall", "/opt/map/files"}}},
        // Hyphens inside words belong to the paths.
        {"/opt/corvane-0.1/un-install -f/opt/corvane-0.1/a-b",
         {{"/opt/corvane-0.1/un-install", "/opt/corvane-0.1/a-b"}}},
        // Any option letter; the blanks before it are not the program's.
        {"/opt/un \t -x/opt/f", {{"/opt/un", "/opt/f"}}},
        {"  /opt/un -f/opt/f", {{"/opt/un", "/opt/f"}}},
        // A quoted program may hold blanks and " -"; a quoted file loses
        // its quotes, and only a pair of them.
        {"\"/opt/my -map/un\" -f\"/opt/my -map/f\"", {{"/opt/my -map/un", "/opt/my -map/f"}}},
        {"\"/opt/un\"-f/opt/f", {{"/opt/un", "/opt/f"}}},
        {"/opt/un -f\"/opt/a b\" ", {{"/opt/un", "\"/opt/a b\" "}}},
        {"/opt/un -f\"", {{"/opt/un", "\""}}},
        {"/opt/un -f\"\"", {{"/opt/un", ""}}},
        {"/opt/un -f", {{"/opt/un", ""}}},
        // No option, no letter, no program: nothing to run.
        {"/opt/un", std::nullopt},
        {"/opt/corvane-0.1/un-f/opt/f", std::nullopt},
        {"/opt/un -", std::nullopt},
        {"-f/opt/f", std::nullopt},
        {"   -f/opt/f", std::nullopt},
        {"\"\" -f/opt/f", std::nullopt},
        {"\"/opt/un -f/opt/f", std::nullopt},
        {"\"/opt/un\" x -f/opt/f", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        const auto got = akeldun::splitUninstallString(c.text);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
        if (got) {
            EXPECT_EQ(got->program, c.expected->program) << c.text;
            EXPECT_EQ(got->file, c.expected->file) << c.text;
        }
    }
}

} // namespace
