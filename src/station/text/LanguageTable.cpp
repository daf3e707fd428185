#include "LanguageTable.h"

namespace {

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
    for (int i = 0; i < 3; ++i)
        formats_[i] = QString::fromLatin1(BUILT_IN_FORMATS[i]);
}

QString LanguageTable::text(int n) const
{
    if (n < 0 || n >= SLOTS)
        return {};
    return strings_[n];
}

void LanguageTable::setText(int n, const QString &text)
{
    if (n >= 0 && n < SLOTS)
        strings_[n] = text;
}

void LanguageTable::clear()
{
    for (QString &s : strings_)
        s.clear();
}

void LanguageTable::refreshStatusFormats()
{
    for (int i = 0; i < 3; ++i)
        formats_[i] = strings_[i].left(FORMAT_LENGTH);
}

LanguageTable &LanguageTable::instance()
{
    static LanguageTable table;
    return table;
}

QString formatText(const QString &format, const QString &s)
{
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
