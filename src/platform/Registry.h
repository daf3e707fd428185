#pragma once
// The machine-wide registry: typed values (text or 32-bit numbers) under
// backslash-separated keys, kept in one text file:
//
//   [SOFTWARE\Orvalis\Orvalis\Common]
//   "GridHandler"=sz:"kembril.ghl"
//   "Installed"=dword:1
//
// Keys and value names compare without regard to letter case. The file's
// place is compiled in; the environment variable CORVANE_REGISTRY moves it.

#include <cstdint>
#include <map>
#include <string>

namespace platform {

class Registry {
public:
    enum Type { NONE, TEXT, NUMBER };
    struct Value {
        Type type = NONE;
        std::string text;
        std::uint32_t number = 0;
    };

    static std::string defaultPath();
    explicit Registry(std::string path = defaultPath()) : path_(std::move(path)) {}

    // Reads the file; a missing file is an empty registry. False with
    // `error` (naming the line) when the file cannot be read or is damaged.
    bool load(std::string &error);
    // Writes the file in one piece; the old one stays when that fails.
    bool save(std::string &error) const;

    Value get(const std::string &key, const std::string &name) const;
    void setText(const std::string &key, const std::string &name, const std::string &text);
    void setNumber(const std::string &key, const std::string &name, std::uint32_t number);
    bool remove(const std::string &key, const std::string &name);
    // Removes a key with its values and every key below it.
    bool removeKey(const std::string &key);
    // The whole file's text, as save writes it.
    std::string text() const;

    const std::string &path() const { return path_; }

private:
    struct NoCase {
        bool operator()(const std::string &a, const std::string &b) const;
    };
    using Values = std::map<std::string, Value, NoCase>;
    std::string path_;
    std::map<std::string, Values, NoCase> keys_;
};

// Reads one text value, as the engines do: absent, or of another type, is "".
std::string registryText(const std::string &key, const std::string &name);

} // namespace platform
