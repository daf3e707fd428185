// Akeldun as a program: the data's uninstall command runs first and is
// waited for, the map component's runs next and is not; each gets its file
// after "-f" as the uninstaller expects it; whatever is not registered, or
// does not start, is passed over in silence. The uninstallers are small
// shell programs that record how they were started.
#include "UninstallSupport.h"

#include <functional>

using platform::Registry;

namespace {

// One folder with a registry, uninstallers and a gate.
struct Scene {
    QTemporaryDir dir;

    QString path(const QString &name) const { return dir.filePath(name); }
    std::string registry() const { return path("etc/registry").toStdString(); }

    void set(const std::function<void(Registry &)> &change) const { changeRegistry(registry(), change); }
    void registerText(const std::string &key, const QString &text) const
    {
        set([&](Registry &r) { r.setText(key, "UninstallString", text.toStdString()); });
    }

    // Records its arguments (their count, then each on a line) in
    // <itself>.ran, then runs `more`.
    void recorder(const QString &program, const QString &more = {}) const
    {
        writeScript(program, "printf '%s\\n' \"$#\" \"$@\" > \"$0.ran\"\n" + more);
    }
    // A recorder that runs `before`, then waits until the test opens the
    // gate (a minute at most) and leaves <itself>.done.
    void gated(const QString &program, const QString &before = {}) const
    {
        recorder(program,
                 before + QString("i=0\nwhile [ ! -e '%1' ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n"
                                  "touch \"$0.done\"\n")
                              .arg(path("gate")));
    }
    void openGate() const
    {
        QFile gate(path("gate"));
        ASSERT_TRUE(gate.open(QIODevice::WriteOnly));
    }

    Started startAkeldun() const
    {
        return start({(binFolder() + "/akeldun").toStdString()}, {{"CORVANE_REGISTRY", registry()}},
                     path("akeldun.out"));
    }
};

std::string ran(const QString &file) { return "1\n-f" + file.toStdString() + "\n"; }

class Akeldun : public ::testing::Test {
protected:
    static void SetUpTestSuite() { adoptOrphans(); }
};

TEST_F(Akeldun, TheDataGoesFirstAndIsWaitedForTheMapComponentIsNot)
{
    Scene s;
    const QString data = s.path("data uninstall/remove"), map = s.path("map uninstall/remove");
    // The data's uninstaller takes a while; the map component's notes
    // whether the data's had finished when it started.
    s.recorder(data, "sleep 0.3\ntouch \"$0.done\"\n");
    s.gated(map, QString("if [ -e '%1.done' ]; then echo after; else echo before; fi > \"$0.order\"\n").arg(data));
    s.registerText(DATA_KEY, "\"" + data + "\" -f\"" + s.path("data.manifest") + "\"");
    s.registerText(MAP_KEY, "\"" + map + "\" -f\"" + s.path("map.manifest") + "\"");

    const Started akeldun = s.startAkeldun();
    EXPECT_EQ(finish(akeldun), 0);
    // Akeldun ended after the data's uninstaller and while the map
    // component's was still at its gate.
    EXPECT_TRUE(QFile::exists(data + ".done"));
    EXPECT_FALSE(QFile::exists(map + ".done"));
    s.openGate();
    ASSERT_TRUE(reapAll());
    EXPECT_TRUE(QFile::exists(map + ".done"));
    EXPECT_EQ(readAll(map + ".order"), "after\n");
    EXPECT_EQ(readAll(data + ".ran"), ran(s.path("data.manifest")));
    EXPECT_EQ(readAll(map + ".ran"), ran(s.path("map.manifest")));
    EXPECT_EQ(outputOf(akeldun), ""); // it writes nothing itself
}

TEST_F(Akeldun, WithoutADataCommandOnlyTheMapComponentsRunsAndIsNotWaitedFor)
{
    struct Case {
        const char *what;
        std::function<void(const Scene &, const QString &data)> registerData;
    };
    const Case cases[] = {
        {"no key", [](const Scene &, const QString &) {}},
        {"a key without the value",
         [](const Scene &s, const QString &) {
             s.set([](Registry &r) { r.setText(DATA_KEY, "DisplayName", "Terrova Data"); });
         }},
        {"a number", [](const Scene &s,
                        const QString &) { s.set([](Registry &r) { r.setNumber(DATA_KEY, "UninstallString", 1); }); }},
        {"no option", [](const Scene &s, const QString &data) { s.registerText(DATA_KEY, data); }},
        {"a value that does not fit 1040 bytes",
         [](const Scene &s, const QString &data) {
             const QString text = data + " -f" + s.path("m");
             s.registerText(DATA_KEY, text + QString(1040 - text.size(), 'x'));
         }},
        {"an uninstaller that is not there",
         [](const Scene &s, const QString &) { s.registerText(DATA_KEY, s.path("nowhere") + " -f" + s.path("m")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        const QString data = s.path("data/remove"), map = s.path("map/remove");
        s.recorder(data);
        s.gated(map);
        c.registerData(s, data);
        s.registerText(MAP_KEY, map + " -f" + s.path("map.manifest"));

        const Started akeldun = s.startAkeldun();
        EXPECT_EQ(finish(akeldun), 0);
        EXPECT_FALSE(QFile::exists(map + ".done")); // not waited for
        s.openGate();
        ASSERT_TRUE(reapAll());
        EXPECT_FALSE(QFile::exists(data + ".ran"));
        EXPECT_EQ(readAll(map + ".ran"), ran(s.path("map.manifest")));
        EXPECT_TRUE(QFile::exists(map + ".done"));
        EXPECT_EQ(outputOf(akeldun), "");
    }
}

// The option is where a word begins with "-": a path holding "-" stays
// whole, where a cut at its first "-" would start the program named by the
// path's beginning (here a decoy that records it ran).
TEST_F(Akeldun, TheUninstallerGetsItsFileAfterDashF)
{
    Scene s;
    const QString program = s.path("corvane-0.1/un-install"), decoy = s.path("corvane");
    const QString file = s.path("corvane-0.1/my map-data.manifest");
    s.recorder(program);
    s.recorder(decoy);
    const QString longFile =
        s.path("corvane-0.1/") + QString(1039 - (program + " -f" + s.path("corvane-0.1/")).size(), 'p');
    const std::pair<QString, std::string> cases[] = {
        {"\"" + program + "\" -f\"" + file + "\"", ran(file)},
        {program + " -f\"" + file + "\"", ran(file)},
        {program + "  -u" + file, ran(file)},
        {program + " -f\"", ran("\"")},
        {program + " -f" + longFile, ran(longFile)}, // 1039 bytes and the zero fit
        {program + "-f" + file, ""},                 // no option: nothing runs
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        QFile::remove(program + ".ran");
        s.registerText(DATA_KEY, text);
        const Started akeldun = s.startAkeldun();
        EXPECT_EQ(finish(akeldun), 0);
        // The data's uninstaller is waited for: its record is complete now.
        EXPECT_EQ(readAll(program + ".ran"), expected);
        EXPECT_FALSE(QFile::exists(decoy + ".ran"));
        EXPECT_EQ(outputOf(akeldun), "");
    }
}

// The status tells whether the registry could be read, and nothing is
// written either way.
TEST_F(Akeldun, ExitsWithOneOnlyWhenTheRegistryCannotBeRead)
{
    Scene s;
    const QString data = s.path("data/remove");
    s.recorder(data);
    const Started none = s.startAkeldun(); // no registry file yet: nothing registered
    EXPECT_EQ(finish(none), 0);
    EXPECT_EQ(outputOf(none), "");

    s.registerText(DATA_KEY, data + " -f" + s.path("m"));
    QFile registry(QString::fromStdString(s.registry()));
    ASSERT_TRUE(registry.open(QIODevice::Append));
    registry.write("[damaged\n");
    registry.close();
    const Started damaged = s.startAkeldun();
    EXPECT_EQ(finish(damaged), 1);
    EXPECT_EQ(outputOf(damaged), "");
    EXPECT_FALSE(QFile::exists(data + ".ran"));
}

} // namespace
