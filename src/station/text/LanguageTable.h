#pragma once
// The operator's texts by number (ID_STRING_n) in the language in force, and
// the three status formats of the uplink. Texts are read at the moment of
// use, so everything follows a language switch.

#include <QString>

#include <array>

class LanguageTable {
public:
    static constexpr int SLOTS = 128;
    enum StatusFormat { FORMAT_SUCCESS = 0, FORMAT_FAILED = 1, FORMAT_SENDING = 2 };

    LanguageTable();

    // ID_STRING_n; empty when the slot holds nothing.
    QString text(int n) const;
    void setText(int n, const QString &text);
    void clear();

    // The success, failure and sending formats: built-in English until a
    // table is loaded, then copies of ID_STRING_0..2 cut to 127 characters.
    QString statusFormat(StatusFormat which) const { return formats_[which]; }
    void refreshStatusFormats();

    // The one table of the process.
    static LanguageTable &instance();

private:
    std::array<QString, SLOTS> strings_;
    std::array<QString, 3> formats_;
};

// printf-style formatting of an operator text, for its %s, %d and %f
// placeholders (a number alone for a format with one %f). The result is cut to 511 characters.
QString formatText(const QString &format, const QString &s);
QString formatText(const QString &format, const QString &s, int d);
QString formatText(const QString &format, double v);
