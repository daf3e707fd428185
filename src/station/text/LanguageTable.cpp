/*
 * Holds the operator's texts in 128 slots reached through a position index. A load walks a table's
 * UTF-16 lines, sends each ID_DIALOG_ line to the captioner, and files each ID_STRING_n line's
 * text in slot n while the next free position is made to name that slot; text(k) follows position
 * k to its slot. resource rebuilds the stored form from a UTF-8 resource so that LoadLanguageTable
 * can feed it to load. Every change moves generation_, and refreshStatusFormats must run after a
 * load for the uplink formats to follow it.
 */
#include "LanguageTable.h"

#include "TextLines.h"

#include <QFile>

#include <algorithm>

namespace {

// Used until refreshStatusFormats finds non-empty texts at positions 0 to 2; each takes one %s,
// and the third also a %d.
const char *const BUILT_IN_FORMATS[3] = {
    "Command <%s> is successful.",
    "Command <%s> is failed,Any respond has not been received.",
    "Command <%s> is being sent.Retry Time is %d.",
};

constexpr int FORMAT_LENGTH = 127;
constexpr int FORMATTED_LENGTH = 511;

} // namespace

LanguageTable::LanguageTable()
{
    index_.fill(-1);
    for (int i = 0; i < 3; ++i)
        formats_[i] = QString::fromLatin1(BUILT_IN_FORMATS[i]);
}

QString LanguageTable::text(int k) const
{
    if (k < 0 || k >= SLOTS || index_[std::size_t(k)] < 0)
        return {}; // no line of the loaded table is at this position
    return strings_[std::size_t(index_[std::size_t(k)])];
}

void LanguageTable::setText(int n, const QString &text)
{
    if (n < 0 || n >= SLOTS)
        return;
    strings_[std::size_t(n)] = text;
    // Maps position n straight to slot n, so text(n) returns this string even where a load had
    // pointed position n at another slot.
    index_[std::size_t(n)] = n;
    ++generation_;
}

void LanguageTable::clear()
{
    for (QString &s : strings_)
        s.clear();
    index_.fill(-1);
    ++generation_;
}

namespace {

bool startsWith(const std::u16string &line, const char *prefix)
{
    for (std::size_t i = 0; prefix[i]; ++i)
        if (i >= line.size() || line[i] != char16_t(prefix[i]))
            return false;
    return true;
}

// The number right after `prefix`, as "%d" reads it; false when there is none.
bool numberAfter(const std::u16string &line, std::size_t at, int &value)
{
    std::size_t i = at;
    bool negative = false;
    if (i < line.size() && (line[i] == u'-' || line[i] == u'+'))
        negative = line[i++] == u'-';
    long long v = 0;
    const std::size_t digits = i;
    // At most nine digits are read, because the loop stops once v reaches 100000000, so the value
    // fits an int; "ID_STRING_12=x" read from 10 gives 12.
    while (i < line.size() && line[i] >= u'0' && line[i] <= u'9' && v < 100000000)
        v = v * 10 + (line[i++] - u'0');
    if (i == digits)
        return false;
    value = int(negative ? -v : v);
    return true;
}

// What follows the first '=' among the line's first `within` units.
bool textAfterEquals(const std::u16string &line, std::size_t within, QString &text)
{
    const std::size_t end = std::min(line.size(), within);
    for (std::size_t i = 0; i < end; ++i)
        if (line[i] == u'=') {
            // The text runs to the line's end, even past `within`; only the '=' has to lie inside
            // it.
            text = QString::fromUtf16(line.data() + i + 1, qsizetype(line.size() - i - 1));
            return true;
        }
    return false;
}

} // namespace

void LanguageTable::load(const std::u16string &units, int start, const Captioner &caption)
{
    constexpr std::size_t LINE = 128;
    // Moved before parsing, so a load that finds nothing still makes drawers redraw; slots and
    // positions already set are kept, not cleared.
    ++generation_;
    std::u16string line;
    int window = 0;
    int position = std::max(0, start);
    // Starts at 1 to skip the byte-order mark that opens the table.
    for (std::size_t u = 1; u < units.size(); ++u) {
        if (!addLineUnit(line, units[u]))
            continue;
        if (startsWith(line, "END"))
            return;
        if (startsWith(line, "Table")) {
            // Each Table line moves on one window, with the sixth and later ones all staying on
            // window 5; lines before the first Table line caption window 0.
            window = std::min(window + 1, 5);
            ++u; // the byte-order mark that opens every section
        } else if (startsWith(line, "ID_DIALOG_")) {
            QString text;
            int id = 0;
            if (textAfterEquals(line, LINE, text) && numberAfter(line, 10, id) && caption)
                caption(id == 0 ? 0 : window, id, text);
        } else if (startsWith(line, "ID_STRING_")) {
            QString text;
            int n = 0;
            if (textAfterEquals(line, 32, text) && numberAfter(line, 10, n) && n >= 0 && n < SLOTS &&
                position < SLOTS) {
                // Positions fill in the order the lines come: from start 0, ID_STRING_7=a then
                // ID_STRING_3=b make text(0) "a" and text(1) "b"; lines past position 127 are
                // dropped.
                index_[std::size_t(position++)] = n;
                strings_[std::size_t(n)] = text;
            }
        }
        line.clear();
    }
}

std::u16string LanguageTable::resource(int name)
{
    if (name != ENGLISH && name != CHINESE)
        return {};
    QFile file(QStringLiteral(":/res/lang/%1.txt").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Kept as UTF-8 lines in the program; given out in the stored form.
    const QString text = QString::fromUtf8(file.readAll());
    // Rebuilds the form load expects: a leading mark, CR LF endings, and a mark after each line
    // that begins with "Table".
    std::u16string units(1, u'\uFEFF');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\n') {
            units += u"\r\n";
            const qsizetype lineStart = text.lastIndexOf(u'\n', i - 1) + 1;
            if (text.mid(lineStart, 5) == QLatin1String("Table"))
                units += u'\uFEFF';
        } else {
            units += char16_t(c.unicode());
        }
    }
    return units;
}

bool LanguageTable::LoadLanguageTable(int start, int name, const Captioner &caption)
{
    const std::u16string units = resource(name);
    if (units.empty())
        return false;
    load(units, start, caption);
    return true;
}

void LanguageTable::refreshStatusFormats()
{
    for (int i = 0; i < 3; ++i)
        if (!text(i).isEmpty()) // a table without the string keeps the format in force
            formats_[std::size_t(i)] = text(i).left(FORMAT_LENGTH);
}

LanguageTable &LanguageTable::instance()
{
    static LanguageTable table;
    return table;
}

QString formatText(const QString &format, const QString &s)
{
    // Format and argument both reach asprintf as UTF-8, so the format's placeholders must match
    // this overload's arguments in number and type.
    return QString::asprintf(format.toUtf8().constData(), s.toUtf8().constData()).left(FORMATTED_LENGTH);
}

QString formatText(const QString &format, const QString &s, int d)
{
    return QString::asprintf(format.toUtf8().constData(), s.toUtf8().constData(), d).left(FORMATTED_LENGTH);
}

QString formatText(const QString &format, double v)
{
    return QString::asprintf(format.toUtf8().constData(), v).left(FORMATTED_LENGTH);
}
