#pragma once
// Loading of shared modules by path and binding their exported functions by
// name, and finding the folder a module's own file lives in.

#include <string>

namespace platform {

class Module {
public:
    Module() = default;
    explicit Module(const std::string &path) { open(path); }
    ~Module();
    Module(const Module &) = delete;
    Module &operator=(const Module &) = delete;
    Module(Module &&other) noexcept;
    Module &operator=(Module &&other) noexcept;

    // Loads the module; false (with error() telling why) when it cannot.
    bool open(const std::string &path);
    void close();
    bool isOpen() const { return handle_ != nullptr; }

    // The exported symbol, or null when the module lacks it.
    void *symbol(const char *name) const;
    template <typename Fn> Fn function(const char *name) const { return reinterpret_cast<Fn>(symbol(name)); }

    const std::string &error() const { return error_; }

private:
    void *handle_ = nullptr;
    std::string error_;
};

// The folder (with a trailing '/') of the module file that contains `address`;
// pass the address of any function or object of the calling module.
std::string moduleFolder(const void *address);

} // namespace platform
