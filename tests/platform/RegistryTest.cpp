// The machine-wide registry: its file, its damaged forms, and the tool.
#include "platform/AtomicFile.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using platform::Registry;

namespace {

// The key is written in mixed case here, and later lookups change the case of both the key path
// and the value name.
const std::string KEY = "SOFTWARE\\Orvalis\\Orvalis\\Common";

TEST(Registry, ValuesSurviveTheFile)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("registry").toStdString();
    Registry r(path);
    std::string error;
    // Loading a path where no file exists yet succeeds and leaves the registry empty, so get
    // returns type NONE.
    ASSERT_TRUE(r.load(error)) << error; // no file yet: empty
    EXPECT_EQ(r.get(KEY, "GridHandler").type, Registry::NONE);
    r.setText(KEY, "GridHandler", "kembril.ghl");
    // Quotes in the name, and a backslash and a newline in the value, must be escaped when saved
    // and read back unchanged.
    r.setText(KEY, "Odd \"name\"", "a\\b\nc");
    // 4000000000 is above the signed 32-bit range, so this checks that an unsigned dword survives
    // the save and load.
    r.setNumber(KEY + "\\Sub", "Count", 4000000000u);
    ASSERT_TRUE(r.save(error)) << error;

    Registry back(path);
    ASSERT_TRUE(back.load(error)) << error;
    EXPECT_EQ(back.get("software\\orvalis\\ORVALIS\\common", "gridhandler").text, "kembril.ghl"); // any case
    EXPECT_EQ(back.get(KEY, "Odd \"name\"").text, "a\\b\nc");
    const Registry::Value count = back.get(KEY + "\\Sub", "Count");
    EXPECT_EQ(count.type, Registry::NUMBER);
    EXPECT_EQ(count.number, 4000000000u);
    EXPECT_TRUE(back.remove(KEY, "GridHandler"));
    // A second remove of the same value returns false, so the result tells whether anything was
    // removed.
    EXPECT_FALSE(back.remove(KEY, "GridHandler"));
    // A key goes with everything below it, and only that.
    back.setText("SOFTWARE\\OrvalisX", "Keep", "yes");
    // Removing "software\\orvalis" takes every key below it, whatever their case. It must not take
    // "SOFTWARE\\OrvalisX", whose name only begins with the same letters.
    EXPECT_TRUE(back.removeKey("software\\orvalis"));
    EXPECT_EQ(back.get(KEY + "\\Sub", "Count").type, Registry::NONE);
    EXPECT_EQ(back.get("SOFTWARE\\OrvalisX", "Keep").text, "yes");
}

TEST(Registry, DamagedFilesAreRefusedByLine)
{
    QTemporaryDir dir;
    // Each damaged text is paired with part of the expected error, which names the 1-based line
    // and the rule that line breaks. 4294967296 is one past the largest dword, and -1 is below the
    // smallest.
    const std::pair<const char *, const char *> cases[] = {
        {"\"Name\"=sz:\"x\"\n", "line 1: a value before any key"},
        {"[K]\n\"Name\"=sz:\"unterminated\n", "line 2: a text value is quoted"},
        {"[K]\n\"Name\"=dword:-1\n", "line 2: a number value"},
        {"[K]\n\"Name\"=dword:4294967296\n", "line 2: a number value"},
        {"[K]\n\"Name\"=binary:00\n", "line 2: the type is sz or dword"},
        {"[K\n", "line 1: a key is written [KEY]"},
        {"[K]\nName=sz:\"x\"\n", "line 2: a value is written"},
    };
    for (const auto &[text, expected] : cases) {
        const QString path = dir.filePath("registry");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        Registry r(path.toStdString());
        std::string error;
        EXPECT_FALSE(r.load(error)) << text;
        EXPECT_NE(error.find(expected), std::string::npos) << error;
        // After a failed load the registry's text has no '[' at all, so no key read before the bad
        // line is kept.
        EXPECT_EQ(r.text().find('['), std::string::npos); // nothing half-read is kept
    }
}

TEST(Registry, TheToolSetsReadsAndDeletes)
{
    QTemporaryDir dir;
    const QString tool = qEnvironmentVariable("CORVANE_BIN") + "/corvane-reg";
    // Runs the tool on a registry file in the temporary folder, passed through CORVANE_REGISTRY.
    // It can capture the trimmed standard output, and it returns the exit code.
    auto run = [&](const QStringList &args, QString *out = nullptr) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("CORVANE_REGISTRY", dir.filePath("registry"));
        p.setProcessEnvironment(env);
        p.start(tool, args);
        p.waitForFinished();
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        return p.exitCode();
    };
    const QString key = QString::fromStdString(KEY);
    EXPECT_EQ(run({"set", key, "GridHandler", "sz", "kembril.ghl"}), 0);
    EXPECT_EQ(run({"set", key, "Count", "dword", "12"}), 0);
    // The exit codes used here are 0 for success, 1 for a value that is not found, and 2 for bad
    // arguments, such as a dword that is not a number or an unknown command.
    EXPECT_EQ(run({"set", key, "Count", "dword", "twelve"}), 2);
    QString out;
    EXPECT_EQ(run({"get", key, "GridHandler"}, &out), 0);
    EXPECT_EQ(out, "kembril.ghl");
    EXPECT_EQ(run({"get", key, "Count"}, &out), 0);
    EXPECT_EQ(out, "12");
    EXPECT_EQ(run({"delete", key, "GridHandler"}), 0);
    EXPECT_EQ(run({"get", key, "GridHandler"}), 1);
    // Deleting with no value name removes the whole key, so Count is gone as well.
    EXPECT_EQ(run({"delete", key}), 0);
    EXPECT_EQ(run({"get", key, "Count"}), 1);
    EXPECT_EQ(run({"frobnicate"}), 2);
}

} // namespace

namespace {

// Replacing a file goes through a name of its own: a link planted beside the
// file, where a fixed temporary name would be, is never written through.
TEST(AtomicFile, PlantedLinksAreNotFollowed)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("Setting.ini").toStdString();
    const std::string victim = dir.filePath("victim").toStdString();
    {
        QFile v(QString::fromStdString(victim));
        ASSERT_TRUE(v.open(QIODevice::WriteOnly));
        v.write("keep me");
    }
    // The symlink is planted at path + ".new" and points at the victim. The write must use some
    // other temporary name, so the victim keeps "keep me".
    ASSERT_EQ(::symlink(victim.c_str(), (path + ".new").c_str()), 0);
    std::string error;
    ASSERT_TRUE(platform::writeFileAtomically(path, "fresh", 5, error)) << error;
    QFile written(QString::fromStdString(path));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "fresh");
    QFile v(QString::fromStdString(victim));
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), "keep me");
    // Nothing of ours is left beside it, and the plant is not ours to remove.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System).size(), 3);

    // A folder that cannot be written: a clear error, the old file kept.
    ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0500), 0);
    // When access still reports the folder as writable, as it does for root, the read-only check
    // cannot be observed and is skipped.
    if (::access(dir.path().toLocal8Bit().constData(), W_OK) != 0) { // not as root
        EXPECT_FALSE(platform::writeFileAtomically(path, "other", 5, error));
        EXPECT_FALSE(error.empty());
    }
    ::chmod(dir.path().toLocal8Bit().constData(), 0700);
}

} // namespace
