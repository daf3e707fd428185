// Akeldun removes the map component and its data by running the uninstall
// commands their installers registered. It takes no arguments, shows
// nothing and writes nothing itself; a product that is not registered, or
// whose uninstaller does not start, is passed over in silence.

#include "akeldun/StartProgram.h"
#include "akeldun/UninstallString.h"
#include "platform/Registry.h"

#include <cstddef>

namespace {

struct Product {
    const char *key;
    bool wait;
};

// The data goes first and is waited for, so that its uninstaller runs while
// the map component (whose uninstaller may be the one it uses) is still in
// place. The map component's uninstaller removes this program too, so it is
// left to run on its own.
constexpr Product PRODUCTS[] = {
    {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\UnInstall\\Orvalis Terrova 5.0 Data", true},
    {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\UnInstall\\Orvalis Terrova 5.0", false},
};

// The value with its terminating zero must fit this many bytes; a longer
// one does not read at all, rather than running a command cut short.
constexpr std::size_t VALUE_BYTES = 1040;

} // namespace

int main()
{
    int status = 0;
    for (const Product &product : PRODUCTS) {
        // Read again for each product: the first uninstaller may have
        // changed the registry.
        platform::Registry registry;
        std::string error;
        status = registry.load(error) ? 0 : 1;
        if (status != 0)
            continue;
        const platform::Registry::Value value = registry.get(product.key, "UninstallString");
        if (value.type != platform::Registry::TEXT || value.text.size() + 1 > VALUE_BYTES)
            continue;
        const auto command = akeldun::splitUninstallString(value.text);
        if (!command)
            continue;
        // Linux has no short path names: the file is passed as written.
        akeldun::startProgram(command->program, "-f" + command->file, product.wait);
    }
    // The registry's state as last read: 1 when it could not be read.
    return status;
}
