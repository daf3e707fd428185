/*
 * Wraps a dlopen handle owned by exactly one Module. A move hands the handle over and leaves the
 * source closed, while the destructor, open and move assignment each close any handle held first.
 * Symbols resolve through dlsym only while a handle is open.
 */
#include "Module.h"

#include <dlfcn.h>

#include <utility>

namespace platform {

Module::~Module() { close(); }

Module::Module(Module &&other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_))
{}

Module &Module::operator=(Module &&other) noexcept
{
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, nullptr);
        error_ = std::move(other.error_);
    }
    return *this;
}

bool Module::open(const std::string &path)
{
    close();
    // Local binding: two handlers exporting the same names must not resolve
    // into each other.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char *why = dlerror();
        // dlerror gives the loader's reason; the fallback names the path.
        error_ = why ? why : "cannot load " + path;
        return false;
    }
    error_.clear();
    return true;
}

void Module::close()
{
    if (handle_) {
        dlclose(handle_);
        handle_ = nullptr;
    }
}

void *Module::symbol(const char *name) const
{
    if (!handle_)
        return nullptr;
    return dlsym(handle_, name);
}

std::string moduleFolder(const void *address)
{
    Dl_info info {};
    if (!dladdr(address, &info) || !info.dli_fname)
        return {};
    std::string path = info.dli_fname;
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return "./";
    // Keeps the trailing slash. A path with no slash at all yields "./".
    return path.substr(0, slash + 1);
}

} // namespace platform
