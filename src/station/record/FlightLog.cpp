#include "FlightLog.h"

#include "link/DataLink.h"

#include <QFile>

void FlightLog::record(const char *tag, int length, const wire::FrameBody &body)
{
    std::FILE *file = link_.flightLog();
    if (!file)
        return;
    // At most 255 values of at most ",255" each, and the tag.
    char line[8 + 4 * 256 + 2];
    int at = std::snprintf(line, sizeof line, "%s", tag);
    for (int i = 0; i < length && i < int(sizeof body.bytes); ++i)
        at += std::snprintf(line + at, sizeof line - std::size_t(at), ",%d", body[std::size_t(i)]);
    line[at++] = '\r';
    line[at++] = '\n';
    std::fwrite(line, 1, std::size_t(at), file);
}

bool FlightLog::OpenFlightLog(DataLink &link, const QString &path)
{
    link.closeFlightLog();
    link.attachFlightLog(std::fopen(QFile::encodeName(path).constData(), "wb+"));
    return link.flightLog() != nullptr;
}

QString FlightLog::proposedName(const QDateTime &when)
{
    return when.toString(QStringLiteral("'flight-'yyyy-MM-dd-HHmmss'.log'"));
}
