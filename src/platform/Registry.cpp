/*
 * Holds the registry as a case-insensitive map of keys, each mapping case-insensitive names to
 * values. load fills it from the text file; save writes it back whole through text(), which
 * produces the format load reads. quote and unquote escape quote, backslash and newline so every
 * value stays on one line. A failed load leaves the map empty, and changes live only in memory
 * until save.
 */
#include "Registry.h"

#include "AtomicFile.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#ifndef CORVANE_REGISTRY_FILE
#define CORVANE_REGISTRY_FILE "/etc/corvane/registry"
#endif

namespace platform {

namespace {

// Example: a"b becomes "a\"b" inside outer quotes, and a newline becomes backslash-n.
std::string quote(const std::string &s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + '"';
}

// A quoted text at `at`; moves `at` past it.
bool unquote(const std::string &line, std::size_t &at, std::string &out)
{
    // False with no opening quote, with no closing quote, or with a backslash ending the line. A
    // backslash takes the next character as is, except n, which gives a newline, undoing quote.
    if (at >= line.size() || line[at] != '"')
        return false;
    out.clear();
    for (++at; at < line.size(); ++at) {
        char c = line[at];
        if (c == '"') {
            ++at;
            return true;
        }
        if (c == '\\') {
            if (++at >= line.size())
                return false;
            c = line[at] == 'n' ? '\n' : line[at];
        }
        out += c;
    }
    return false;
}

} // namespace

bool Registry::NoCase::operator()(const std::string &a, const std::string &b) const
{
    // Letters are lowered through unsigned char. On an equal common prefix the shorter sorts
    // first, so "Key" and "KEY" are equivalent and share one map entry.
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

std::string Registry::defaultPath()
{
    // An empty CORVANE_REGISTRY counts as unset.
    const char *moved = std::getenv("CORVANE_REGISTRY");
    return moved && *moved ? moved : CORVANE_REGISTRY_FILE;
}

bool Registry::load(std::string &error)
{
    keys_.clear();
    std::ifstream in(path_, std::ios::binary);
    if (!in)
        return true; // nothing stored yet
    std::string line, key;
    bool haveKey = false;
    for (int number = 1; std::getline(in, line); ++number) {
        // A trailing CR is dropped so files with CRLF line ends read the same.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        // Clears everything read so far, so a failed load never leaves a partial registry.
        auto damaged = [&](const char *why) {
            error = path_ + " line " + std::to_string(number) + ": " + why;
            keys_.clear();
            return false;
        };
        if (line[0] == '[') {
            // Example: "[]" has size 2 and is rejected, while "[A]" gives key A.
            if (line.back() != ']' || line.size() < 3)
                return damaged("a key is written [KEY]");
            key = line.substr(1, line.size() - 2);
            // Creates the key even when no values follow, so an empty key survives a load and
            // save. A repeated key, in any case, merges into the first.
            keys_[key];
            haveKey = true;
            continue;
        }
        if (!haveKey)
            return damaged("a value before any key");
        std::size_t at = 0;
        std::string name;
        if (!unquote(line, at, name) || line.compare(at, 1, "=") != 0)
            return damaged("a value is written \"NAME\"=sz:\"TEXT\" or \"NAME\"=dword:NUMBER");
        ++at;
        Value value;
        if (line.compare(at, 3, "sz:") == 0) {
            at += 3;
            value.type = TEXT;
            if (!unquote(line, at, value.text) || at != line.size())
                return damaged("a text value is quoted");
        } else if (line.compare(at, 6, "dword:") == 0) {
            const std::string digits = line.substr(at + 6);
            char *end = nullptr;
            // Base 0 accepts decimal, 0x hex and leading-zero octal, so "0x10" gives 16. strtoull
            // would wrap a negative, so a leading '-' is rejected separately.
            const unsigned long long n = std::strtoull(digits.c_str(), &end, 0);
            if (digits.empty() || *end != '\0' || n > 0xFFFFFFFFull || digits[0] == '-')
                return damaged("a number value is a 32-bit whole number");
            value.type = NUMBER;
            value.number = std::uint32_t(n);
        } else {
            return damaged("the type is sz or dword");
        }
        // A later duplicate name in the same key replaces the earlier value.
        keys_[key][name] = value;
    }
    // Reaching the end of the file is not an error here; only bad() reports a failed read.
    if (in.bad()) {
        error = "cannot read " + path_;
        keys_.clear();
        return false;
    }
    return true;
}

std::string Registry::text() const
{
    std::ostringstream out;
    out << "# The machine-wide registry of Corvane and its map engine.\n";
    for (const auto &[key, values] : keys_) {
        out << '[' << key << "]\n";
        for (const auto &[name, value] : values) {
            out << quote(name) << '=';
            if (value.type == TEXT)
                out << "sz:" << quote(value.text) << '\n';
            else
                out << "dword:" << value.number << '\n';
        }
    }
    return out.str();
}

bool Registry::save(std::string &error) const
{
    const std::string content = text();
    return writeFileAtomically(path_, content.data(), content.size(), error);
}

Registry::Value Registry::get(const std::string &key, const std::string &name) const
{
    const auto k = keys_.find(key);
    if (k == keys_.end())
        return {};
    const auto v = k->second.find(name);
    // An absent key or name gives a Value of type NONE.
    return v == k->second.end() ? Value {} : v->second;
}

void Registry::setText(const std::string &key, const std::string &name, const std::string &text)
{
    // Creates the key as needed and replaces any earlier value of either type.
    Value &v = keys_[key][name];
    v = Value {TEXT, text, 0};
}

void Registry::setNumber(const std::string &key, const std::string &name, std::uint32_t number)
{
    keys_[key][name] = Value {NUMBER, {}, number};
}

bool Registry::remove(const std::string &key, const std::string &name)
{
    const auto k = keys_.find(key);
    // False when the key or the name was absent.
    return k != keys_.end() && k->second.erase(name) > 0;
}

bool Registry::removeKey(const std::string &key)
{
    bool removed = false;
    const NoCase less;
    // A key goes when it equals `key` ignoring case, or starts with `key` (ignoring case) followed
    // by a backslash. Example: removing "A\B" drops "a\b" and "A\B\C" but keeps "A\BC".
    for (auto it = keys_.begin(); it != keys_.end();) {
        const std::string &k = it->first;
        const bool below = k.size() > key.size() && k[key.size()] == '\\' && !less(k.substr(0, key.size()), key) &&
                           !less(key, k.substr(0, key.size()));
        if (below || (!less(k, key) && !less(key, k))) {
            it = keys_.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    return removed;
}

std::string registryText(const std::string &key, const std::string &name)
{
    // Loads the whole file on every call. A damaged file gives "" just like an absent value.
    Registry registry;
    std::string error;
    if (!registry.load(error))
        return {};
    const Registry::Value v = registry.get(key, name);
    return v.type == Registry::TEXT ? v.text : std::string();
}

} // namespace platform
