#pragma once
// The simulated aircraft as a real process on a pseudo-terminal, linked as
// ports/COM<n> in the current folder.

#include "MessageLoop.h"

#include <QProcess>
#include <QStringList>

class SimProcess {
public:
    explicit SimProcess(int port, const QStringList &options = {})
    {
        process_.setProgram(qEnvironmentVariable("CORVANE_BIN") + QStringLiteral("/corvane-sim"));
        process_.setArguments(QStringList {"--port", QStringLiteral("COM%1").arg(port), "--ports-dir", "ports"} +
                              options);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
    }
    ~SimProcess()
    {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
    }
    // Waits for the aircraft to announce its port.
    bool ready()
    {
        return process_.waitForStarted(5000) && processUntil([this] { return output().contains("->"); }, 5000);
    }
    qint64 pid() const { return process_.processId(); }
    bool finished(int ms) { return process_.waitForFinished(ms); }
    // Everything the aircraft printed so far.
    QString output()
    {
        output_ += QString::fromLocal8Bit(process_.readAllStandardOutput());
        return output_;
    }

private:
    QProcess process_;
    QString output_;
};
