/*
 * Writes each periodic frame the recorder receives as one text line into the log file the link
 * holds open, and opens that file by closing the link's old log and attaching a newly created one.
 */
#include "FlightLog.h"

#include "wire/LogLine.h"
#include "link/DataLink.h"

#include <QFile>

#include <cerrno>

void FlightLog::record(const char *tag, int, const wire::FrameBody &body)
{
    // The length is the body's own first byte.
    FlightLogFile &file = link_.flightLogFile();
    // Frames are dropped while the link holds no open log file.
    if (!file.file())
        return;
    // The line is formatted into a buffer of the longest written length and appended with the
    // current time.
    char line[flightlog::MAX_WRITTEN];
    file.append(line, flightlog::formatLine(tag, body, line), FlightLogFile::Clock::now());
}

bool FlightLog::OpenFlightLog(DataLink &link, const QString &path, int *error)
{
    link.closeFlightLog();
    std::FILE *file = FlightLogFile::create(QFile::encodeName(path).toStdString());
    if (!file && error)
        *error = errno;
    // A failed create still attaches null, so after a failure the link records nothing rather than
    // keeping the old log.
    link.attachFlightLog(file);
    return file != nullptr;
}

QString FlightLog::proposedName(const QDateTime &when)
{
    return when.toString(QStringLiteral("'flight-'yyyy-MM-dd-HHmmss'.log'"));
}
