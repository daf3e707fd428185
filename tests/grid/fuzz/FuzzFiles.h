#pragma once
// Scratch files for the fuzzing harnesses, whose readers take files.

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

// `name` in a folder of this run's own.
inline std::string scratchPath(const char *name)
{
    static const std::string folder = [] {
        char templ[] = "/tmp/grid-fuzz-XXXXXX";
        const char *made = mkdtemp(templ);
        return std::string(made ? made : "/tmp");
    }();
    return folder + "/" + name;
}

inline void writeScratch(const std::string &path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}
