// Sets, reads and deletes values of the machine-wide registry.
//   corvane-reg set KEY NAME sz TEXT | dword NUMBER
//   corvane-reg get KEY NAME
//   corvane-reg delete KEY [NAME]
//   corvane-reg list
// The registry file is the compiled one unless CORVANE_REGISTRY names another.
#include "Registry.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using platform::Registry;

namespace {

int usage()
{
    // Exit status is 2 for wrong usage or a bad number, 1 for a failed load, save, lookup or
    // delete, and 0 otherwise.
    std::fprintf(stderr, "usage: corvane-reg set KEY NAME sz TEXT | set KEY NAME dword NUMBER\n"
                         "       corvane-reg get KEY NAME\n"
                         "       corvane-reg delete KEY [NAME]\n"
                         "       corvane-reg list\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    // The file is loaded before any command, so a damaged file stops every command. Because of
    // this, a set keeps all other values when save rewrites the whole file.
    Registry registry;
    std::string error;
    if (!registry.load(error)) {
        std::fprintf(stderr, "corvane-reg: %s\n", error.c_str());
        return 1;
    }
    auto save = [&] {
        if (registry.save(error))
            return 0;
        std::fprintf(stderr, "corvane-reg: cannot write %s: %s\n", registry.path().c_str(), error.c_str());
        return 1;
    };
    // Argument counts must match exactly; anything else falls through to usage.
    if (command == "set" && argc == 6) {
        const std::string type = argv[4];
        if (type == "sz") {
            registry.setText(argv[2], argv[3], argv[5]);
        } else if (type == "dword") {
            char *end = nullptr;
            // Follows load's dword rule, so whatever set writes, load accepts: empty text, a
            // leading minus, trailing characters or a value above 0xFFFFFFFF are refused. Example:
            // "0x1F" stores 31.
            const unsigned long long n = std::strtoull(argv[5], &end, 0);
            if (*argv[5] == '\0' || *end != '\0' || *argv[5] == '-' || n > 0xFFFFFFFFull) {
                std::fprintf(stderr, "corvane-reg: %s is not a 32-bit whole number\n", argv[5]);
                return 2;
            }
            registry.setNumber(argv[2], argv[3], std::uint32_t(n));
        } else {
            return usage();
        }
        return save();
    }
    if (command == "get" && argc == 4) {
        const Registry::Value v = registry.get(argv[2], argv[3]);
        if (v.type == Registry::NONE) {
            std::fprintf(stderr, "corvane-reg: no value %s under %s\n", argv[3], argv[2]);
            return 1;
        }
        if (v.type == Registry::TEXT)
            std::printf("%s\n", v.text.c_str());
        else
            std::printf("%u\n", v.number);
        return 0;
    }
    if (command == "delete" && (argc == 3 || argc == 4)) {
        // With a name, only that value goes; without one, the key and every key below it go.
        const bool removed = argc == 4 ? registry.remove(argv[2], argv[3]) : registry.removeKey(argv[2]);
        if (!removed) {
            std::fprintf(stderr, "corvane-reg: nothing to delete\n");
            return 1;
        }
        return save();
    }
    if (command == "list" && argc == 2) {
        // Prints exactly the text save would write, heading comment included.
        std::fputs(registry.text().c_str(), stdout);
        return 0;
    }
    return usage();
}
