/*
 * Loads and saves the settings file as UTF-16 little-endian text after a byte-order mark.
 * LoadSettings reads at most the file's first 64 KiB, and parseSettings splits it into lines.
 * processLine fills the fields by position, one per line holding '=', and checks each value
 * against its range. settingsBytes writes the same layout back (a section header, then one
 * key=value line per field), and SaveSettings replaces the file atomically. Problems are printed
 * to standard error and also returned.
 */
#include "Settings.h"

#include "text/TextLines.h"
#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <limits>

int readWholeNumber(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    long long v = 0;
    // Digits are capped at INT_MAX + 1, so a long run cannot overflow and "-2147483648" still
    // reads exactly. "99999999999" becomes INT_MAX. The first non-digit ends the number, and a
    // string with no digits gives 0.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        v = std::min<long long>(v * 10 + (text[i].unicode() - u'0'), 1LL + INT_MAX);
    v = negative ? -v : v;
    return int(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

namespace {

// The fourteen lines of at most 128 units fill a few kilobytes; what lies
// far beyond them is never read into a field.
constexpr std::int64_t READ_AT_MOST = 64 * 1024;

QString rangeText(const Settings::Range &r)
{
    return r.lowest == INT_MIN ? QStringLiteral("at most %1").arg(r.highest)
                               : QStringLiteral("%1 to %2").arg(r.lowest).arg(r.highest);
}

// One line of the file, spaces already dropped.
void processLine(const std::u16string &line, Settings &settings, int &field, QStringList &problems)
{
    // Section headers such as the "[Setting]" line that settingsBytes writes are skipped without
    // taking a field.
    if (!line.empty() && line[0] == u'[')
        return;
    const std::size_t equals = line.find(u'=');
    if (equals == std::u16string::npos)
        return;
    // Fields are filled by position, not by key: the n-th line holding '=' fills field n whatever
    // key it names. Lines beyond the last field are ignored.
    if (field >= Settings::FIELDS)
        return;
    const QString after = QString::fromUtf16(line.data() + equals + 1, qsizetype(line.size() - equals - 1));
    // A value that is not a number leaves its field as it was.
    qsizetype i = 0;
    while (i < after.size() && (after[i] == u'\t' || after[i] == u'\r' || after[i] == u'\n'))
        ++i;
    if (i < after.size() && (after[i] == u'-' || after[i] == u'+'))
        ++i;
    // The ASCII check matters because isDigit accepts other scripts' digits, which readWholeNumber
    // would read as 0.
    if (i < after.size() && after[i].isDigit() && after[i].unicode() < 128) {
        const int value = readWholeNumber(after);
        const Settings::Range &range = Settings::RANGES[field];
        int &kept = settings.values[std::size_t(field)];
        if (value >= range.lowest && value <= range.highest) {
            kept = value;
        } else {
            // An out-of-range value resets the field to a fresh Settings' default rather than
            // keeping an earlier value. The message quotes at most 24 units of the text.
            kept = Settings().values[std::size_t(field)];
            problems << QStringLiteral("%1=%2 is not %3: the default %4 applies")
                            .arg(QLatin1String(Settings::KEYS[field]), after.left(24), rangeText(range),
                                 QString::number(kept));
        }
    }
    // A value that is not a number still uses up its field, so the lines after it keep their
    // positions.
    ++field;
}

} // namespace

QStringList parseSettings(const QByteArray &bytes, Settings &settings)
{
    QStringList problems;
    std::u16string line;
    int field = 0;
    // The first two bytes are skipped without being checked. A trailing odd byte is never read.
    for (qsizetype at = 2; at + 1 < bytes.size(); at += 2) { // past the byte-order mark
        const char16_t unit = char16_t(quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8));
        // Spaces are dropped wherever they appear in a line. A line is handed on only when
        // addLineUnit returns true.
        if (unit == u' ' || !addLineUnit(line, unit))
            continue;
        processLine(line, settings, field, problems);
        line.clear();
    }
    return problems;
}

QStringList LoadSettings(Settings &settings, const QString &path)
{
    QStringList problems;
    platform::RegularFile file;
    std::string error;
    // Any size of regular file will do: only its beginning is read.
    if (!file.open(QFile::encodeName(path).toStdString(), std::numeric_limits<std::int64_t>::max() - 1, error)) {
        // A file that does not exist is the one quiet case; any other open failure is reported.
        if (file.failure() != platform::RegularFile::Failure::Open || QFileInfo::exists(path)) // missing: quietly
            problems << QString::fromStdString(error) + QStringLiteral(": the defaults apply");
    } else {
        QByteArray bytes(qsizetype(std::min(file.size(), READ_AT_MOST)), Qt::Uninitialized);
        qsizetype filled = 0;
        std::int64_t n = 0;
        // Reading stops when the buffer is full, at end of file, or on an error. Whatever was read
        // before an error is still parsed.
        while (filled < bytes.size() && (n = file.read(bytes.data() + filled, bytes.size() - filled, error)) > 0)
            filled += qsizetype(n);
        if (n < 0)
            problems << QString::fromStdString(error);
        bytes.truncate(filled);
        problems << parseSettings(bytes, settings);
    }
    for (const QString &problem : problems)
        std::fprintf(stderr, "Corvane: %s: %s\n", qPrintable(path), qPrintable(problem));
    return problems;
}

QByteArray settingsBytes(const Settings &settings)
{
    QString text = QStringLiteral("[Setting]\r\n");
    for (int f = 0; f < Settings::FIELDS; ++f)
        text += QString::asprintf("%s=%d\r\n", Settings::KEYS[f], settings.values[std::size_t(f)]);
    // The same byte-order mark and low-byte-first unit order that parseSettings expects.
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

bool SaveSettings(const Settings &settings, const QString &path)
{
    const QByteArray bytes = settingsBytes(settings);
    std::string error;
    if (!platform::writeFileAtomically(QFile::encodeName(path).toStdString(), bytes.constData(),
                                       std::size_t(bytes.size()), error)) {
        std::fprintf(stderr, "Corvane: %s not written: %s\n", qPrintable(path), error.c_str());
        return false;
    }
    return true;
}
