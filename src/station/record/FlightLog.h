#pragma once
// The flight log: every periodic frame received while connected, one text
// line each ("#DATAn" then ",%d" for every byte of the frame body, CR LF),
// in the file the link holds open.

#include "telemetry/TelemetryReceivers.h"

#include <QDateTime>
#include <QString>

class DataLink;

class FlightLog : public FrameRecorder {
public:
    explicit FlightLog(DataLink &link) : link_(link) {}
    void record(const char *tag, int length, const wire::FrameBody &body) override;

    // Closes any open log, then creates (or empties) `path` as the new one.
    // False when it cannot be created, `error` then the reason's number (a
    // link at `path` is not followed): the link then records nothing.
    static bool OpenFlightLog(DataLink &link, const QString &path, int *error = nullptr);
    // The name the save dialog offers: the date and time of the connection.
    static QString proposedName(const QDateTime &when);

private:
    DataLink &link_;
};
