#pragma once
// The reference tools the map's tests check it against: GDAL's and
// ImageMagick's programs, run to completion.

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

// The tool's standard output; a failure when it does not run or fails.
inline QByteArray runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    const bool finished = process.waitForFinished(120000);
    EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << program.toStdString() << " " << arguments.join(' ').toStdString() << ": "
        << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}
