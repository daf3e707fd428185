#include "FlightLog.h"

#include "wire/LogLine.h"
#include "link/DataLink.h"

#include <QFile>

void FlightLog::record(const char *tag, int, const wire::FrameBody &body)
{
    // The length is the body's own first byte.
    FlightLogFile &file = link_.flightLogFile();
    if (!file.file())
        return;
    char line[flightlog::MAX_WRITTEN];
    file.append(line, flightlog::formatLine(tag, body, line), FlightLogFile::Clock::now());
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
