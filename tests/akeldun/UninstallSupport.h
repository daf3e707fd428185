#pragma once
// What the uninstaller's tests share. Real processes: programs started
// with an environment of the test's choosing and their output kept, small
// shell programs written as fixtures, and this process made the one that
// every orphaned descendant falls to, so that a test can wait for programs
// that nothing else waits for. And the registry keys and the files a test
// finds below a folder.

#include "platform/Registry.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

const std::string MAP_KEY = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\UnInstall\\Orvalis Terrova 5.0";
const std::string DATA_KEY = MAP_KEY + " Data";
const std::string COMMON_KEY = "SOFTWARE\\Orvalis\\Orvalis\\Common";

// Changes the registry file `file`, made with its folder when missing.
inline void changeRegistry(const std::string &file, const std::function<void(platform::Registry &)> &change)
{
    QDir().mkpath(QFileInfo(QString::fromStdString(file)).path());
    platform::Registry r(file);
    std::string error;
    ASSERT_TRUE(r.load(error)) << error;
    change(r);
    ASSERT_TRUE(r.save(error)) << error;
}

inline platform::Registry::Value registryValue(const std::string &file, const std::string &key, const std::string &name)
{
    platform::Registry r(file);
    std::string error;
    EXPECT_TRUE(r.load(error)) << error;
    return r.get(key, name);
}

// What lies below `root` (of `filters`), relative to it, sorted.
inline QStringList entriesBelow(const QString &root, QDir::Filters filters)
{
    QStringList found;
    QDirIterator it(root, filters | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(root).relativeFilePath(it.next());
    found.sort();
    return found;
}

inline QString binFolder() { return qEnvironmentVariable("CORVANE_BIN"); }

struct Started {
    pid_t pid = -1;
    QString output; // the file that takes its stdout and stderr
};

// Starts `argv` in this process's environment with `changes` applied (an
// empty value removes the variable); stdout and stderr go to `output`.
inline Started start(const std::vector<std::string> &argv, const std::map<std::string, std::string> &changes,
                     const QString &output)
{
    std::map<std::string, std::string> env;
    for (char **e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::size_t equals = entry.find('=');
        env[entry.substr(0, equals)] = equals == std::string::npos ? "" : entry.substr(equals + 1);
    }
    for (const auto &[name, value] : changes) {
        if (value.empty())
            env.erase(name);
        else
            env[name] = value;
    }
    std::vector<std::string> envText;
    for (const auto &[name, value] : env)
        envText.push_back(name + "=" + value);
    std::vector<char *> envp, args;
    for (std::string &e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argText = argv;
    for (std::string &a : argText)
        args.push_back(a.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray out = QFile::encodeName(output);
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    Started started;
    started.output = output;
    if (posix_spawn(&started.pid, argText[0].c_str(), &actions, nullptr, args.data(), envp.data()) != 0)
        started.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return started;
}

// Waits for one started program, at most a minute (a hang guard, not a
// measure); its exit status, or -1 when it did not end or ended by a signal.
inline int finish(const Started &started)
{
    if (started.pid < 0)
        return -1;
    int status = 0;
    for (int i = 0; i < 6000; ++i) {
        const pid_t done = waitpid(started.pid, &status, WNOHANG);
        if (done == started.pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0 && errno != EINTR)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

inline std::string readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

inline std::string outputOf(const Started &started) { return readAll(started.output); }

// Runs `argv` to its end; its status, its output in `output`.
inline int run(const std::vector<std::string> &argv, const std::map<std::string, std::string> &changes,
               QByteArray *output = nullptr)
{
    QTemporaryDir scratch;
    const Started started = start(argv, changes, scratch.filePath("output"));
    const int status = finish(started);
    if (output)
        *output = QByteArray::fromStdString(outputOf(started));
    return status;
}

// Orphaned descendants are handed to this process rather than to init.
inline void adoptOrphans() { ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }

// Waits until this process has no child left, at most a minute; false when
// some are still running then.
inline bool reapAll()
{
    for (int i = 0; i < 6000; ++i) {
        int status = 0;
        const pid_t done = waitpid(-1, &status, WNOHANG);
        if (done < 0 && errno == ECHILD)
            return true;
        if (done <= 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A shell program at `path` (its folders made), executable.
inline void writeScript(const QString &path, const QString &body)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(("#!/bin/sh\n" + body).toUtf8());
    file.close();
    ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}
