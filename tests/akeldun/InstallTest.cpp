// Installing with `cmake --install` into a prefix with "-" and blanks in its
// name: every file lands where it belongs and in one part's manifest, the
// two uninstall commands are registered, the installed station finds the
// map engine and its map, and the installed Akeldun removes it all again.
#include "UninstallSupport.h"
#include "akeldun/Manifest.h"

#include <set>

using platform::Registry;

namespace {

const QString DATA_SOURCE = CORVANE_SOURCE "/data/Asia Map";

akeldun::Manifest manifestAt(const QString &path)
{
    akeldun::Manifest manifest;
    std::string error;
    EXPECT_TRUE(akeldun::readManifest(path.toStdString(), manifest, error)) << error;
    return manifest;
}

std::set<std::string> asSet(const std::vector<std::string> &paths) { return {paths.begin(), paths.end()}; }

class Installation : public ::testing::Test {
protected:
    static void SetUpTestSuite() { adoptOrphans(); }

    QTemporaryDir root;
    const QString prefix = root.filePath("corvane-0.1 -beta");
    const std::string registry = root.filePath("etc/registry").toStdString();

    int install(const std::vector<std::string> &more = {}, const std::map<std::string, std::string> &env = {})
    {
        std::vector<std::string> argv {CMAKE_COMMAND, "--install", CORVANE_BUILD, "--prefix", prefix.toStdString()};
        argv.insert(argv.end(), more.begin(), more.end());
        std::map<std::string, std::string> changes {{"CORVANE_REGISTRY", registry}, {"DESTDIR", ""}};
        for (const auto &[name, value] : env)
            changes[name] = value;
        QByteArray output;
        const int status = run(argv, changes, &output);
        EXPECT_EQ(status, 0) << output.constData();
        EXPECT_FALSE(output.contains("Warning")) << output.constData();
        return status;
    }
    Registry::Value value(const std::string &key, const std::string &name) const
    {
        return registryValue(registry, key, name);
    }
    std::string command(const QString &manifest) const
    {
        return "\"" + (prefix + "/lib/corvane/corvane-uninstall\" -f\"" + prefix + manifest).toStdString() + "\"";
    }
};

TEST_F(Installation, InstallsEveryPartAndAkeldunRemovesThemAll)
{
    // Someone else's value, which stays.
    changeRegistry(registry, [](Registry &r) { r.setText(COMMON_KEY, "GridHandler", "kembril.ghl"); });
    ASSERT_EQ(install(), 0);

    QStringList expected = {"lib/corvane/map.manifest", "share/corvane/data.manifest"};
    for (const char *program : {"Corvane", "akeldun", "corvane-reg", "corvane-sim", "corvane-station"})
        expected << QString("bin/") + program;
    // Each module beside the one that loads it; the uninstall helper with them.
    for (const char *module :
         {"quarnid.so", "hesquin.ghl", "larvesh.ghl", "ospreth.ghr", "tindrel.rhd", "rostevin.rhv", "calvrex.so",
          "umbrast.so", "wendimar.so", "halvorne.so", "ardwell.so", "cressop.so", "ostrey.so", "corvane-uninstall"})
        expected << QString("lib/corvane/") + module;
    const QStringList data = entriesBelow(DATA_SOURCE, QDir::Files);
    ASSERT_TRUE(data.contains("ASIA.gst"));
    for (const QString &file : data)
        expected << "share/corvane/Asia Map/" + file;
    expected.sort();
    ASSERT_EQ(entriesBelow(prefix, QDir::Files), expected);

    // Each file is in one part's manifest; the folders are those the install made.
    const akeldun::Manifest map = manifestAt(prefix + "/lib/corvane/map.manifest");
    const akeldun::Manifest mapData = manifestAt(prefix + "/share/corvane/data.manifest");
    const std::string p = prefix.toStdString();
    EXPECT_EQ(map.prefix, p);
    EXPECT_EQ(map.key, MAP_KEY);
    EXPECT_EQ(mapData.key, DATA_KEY);
    std::set<std::string> listed = asSet(map.files);
    for (const std::string &file : mapData.files)
        EXPECT_TRUE(listed.insert(file).second) << file << " is in both manifests";
    std::set<std::string> onDisk;
    for (const QString &file : expected)
        if (!file.endsWith(".manifest"))
            onDisk.insert(p + "/" + file.toStdString());
    EXPECT_EQ(listed, onDisk);
    EXPECT_EQ(asSet(map.folders), std::set<std::string>({p, p + "/bin", p + "/lib", p + "/lib/corvane"}));
    EXPECT_EQ(asSet(mapData.folders),
              std::set<std::string>({p, p + "/share", p + "/share/corvane", p + "/share/corvane/Asia Map"}));
    EXPECT_EQ(value(MAP_KEY, "UninstallString").text, command("/lib/corvane/map.manifest"));
    EXPECT_EQ(value(DATA_KEY, "UninstallString").text, command("/share/corvane/data.manifest"));

    // The installed station's map component takes the engine from
    // ../lib/corvane: a 30-arc-second tile over 109-111 E, 25-26 N opens.
    QByteArray cells;
    for (int i = 0; i < 200; ++i)
        cells.append("\x05\xDC", 2); // 1500 m
    QFile tile(root.filePath("E109N26.DEM"));
    ASSERT_TRUE(tile.open(QIODevice::WriteOnly));
    tile.write(cells);
    tile.close();
    QFile header(root.filePath("E109N26.HDR"));
    ASSERT_TRUE(header.open(QIODevice::WriteOnly));
    header.write("BYTEORDER M\nLAYOUT BIL\nNROWS 10\nNCOLS 20\nNBANDS 1\nNBITS 16\nBANDROWBYTES 40\n"
                 "TOTALROWBYTES 40\nBANDGAPBYTES 0\nNODATA -9999\nULXMAP 109.05\nULYMAP 25.95\nXDIM 0.1\nYDIM 0.1\n");
    header.close();
    const QString probe = prefix + "/bin/grid_probe";
    ASSERT_TRUE(QFile::copy(binFolder() + "/grid_probe", probe));
    QByteArray output;
    EXPECT_EQ(run({probe.toStdString(), tile.fileName().toStdString()}, {}, &output), 0) << output.constData();
    EXPECT_EQ(output.toStdString(), (prefix + "/lib/corvane\n109 25 111 26\n").toStdString());
    ASSERT_TRUE(QFile::remove(probe));

    // corvane-station starts the installed station in the user's folder,
    // with the installed map as its "Asia Map".
    const QString home = root.filePath("home"), work = home + "/.local/share/corvane";
    const Started station =
        start({(prefix + "/bin/corvane-station").toStdString()},
              {{"HOME", home.toStdString()}, {"XDG_DATA_HOME", ""}, {"QT_QPA_PLATFORM", "offscreen"}},
              root.filePath("station.out"));
    const QString proc = QString("/proc/%1/").arg(station.pid);
    for (int i = 0; i < 6000 && QFileInfo(proc + "exe").symLinkTarget() != prefix + "/bin/Corvane"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(QFileInfo(proc + "exe").symLinkTarget(), prefix + "/bin/Corvane");
    EXPECT_EQ(QFileInfo(proc + "cwd").symLinkTarget(), work);
    EXPECT_EQ(QFileInfo(work + "/Asia Map").symLinkTarget(), prefix + "/share/corvane/Asia Map");
    ::kill(station.pid, SIGKILL);
    finish(station);

    // Installing again lists the same.
    ASSERT_EQ(install(), 0);
    EXPECT_EQ(manifestAt(prefix + "/lib/corvane/map.manifest").files, map.files);
    EXPECT_EQ(manifestAt(prefix + "/share/corvane/data.manifest").files, mapData.files);
    EXPECT_EQ(manifestAt(prefix + "/lib/corvane/map.manifest").folders, map.folders);
    EXPECT_EQ(manifestAt(prefix + "/share/corvane/data.manifest").folders, mapData.folders);

    // The installed Akeldun, run by the same user, removes everything, its
    // own uninstallers included, and nothing of it is left but the other
    // value and the user's own folder, without the link to the map.
    const Started akeldun = start({(prefix + "/bin/akeldun").toStdString()},
                                  {{"CORVANE_REGISTRY", registry}, {"HOME", home.toStdString()}, {"XDG_DATA_HOME", ""}},
                                  root.filePath("akeldun.out"));
    EXPECT_EQ(finish(akeldun), 0);
    ASSERT_TRUE(reapAll());
    EXPECT_EQ(outputOf(akeldun), ""); // the uninstallers' output too: silent when all went
    EXPECT_FALSE(QFileInfo::exists(prefix));
    EXPECT_EQ(value(MAP_KEY, "UninstallString").type, Registry::NONE);
    EXPECT_EQ(value(DATA_KEY, "UninstallString").type, Registry::NONE);
    EXPECT_EQ(value(COMMON_KEY, "GridHandler").text, "kembril.ghl");
    EXPECT_TRUE(QFileInfo(work).isDir());
    EXPECT_FALSE(QFileInfo(work + "/Asia Map").isSymLink());
}

// Installing again takes from the manifest before it only what lies plainly
// inside the prefix, so that a line added to it never reaches the new one.
TEST_F(Installation, InstallingAgainKeepsOnlyTheOldManifestsPathsInsideThePrefix)
{
    QDir().mkpath(root.filePath("etc")); // the registry's folder
    ASSERT_EQ(install(), 0);
    const QString manifest = prefix + "/share/corvane/data.manifest";
    const std::vector<std::string> files = manifestAt(manifest).files;
    const QString outside = root.filePath("passwd");
    QFile(outside).open(QIODevice::WriteOnly);
    QFile old(manifest);
    ASSERT_TRUE(old.open(QIODevice::Append));
    old.write(("file " + outside + "\nfolder " + root.path() + "\nfile " + prefix +
               "/share/../share/corvane/Asia Map/ASIA.gst\nfile " + prefix + "-other/x\n")
                  .toUtf8());
    old.close();
    ASSERT_EQ(install(), 0);
    EXPECT_EQ(manifestAt(manifest).files, files);
    EXPECT_EQ(asSet(manifestAt(manifest).folders),
              std::set<std::string>({prefix.toStdString(), (prefix + "/share").toStdString(),
                                     (prefix + "/share/corvane").toStdString(),
                                     (prefix + "/share/corvane/Asia Map").toStdString()}));
}

// A staged install (DESTDIR) lists the paths the files will have on the
// machine they land on, and registers nothing here.
TEST_F(Installation, AStagedInstallListsFinalPathsAndRegistersNothing)
{
    const QString stage = root.filePath("stage");
    ASSERT_EQ(install({"--component", "data"}, {{"DESTDIR", stage.toStdString()}}), 0);
    const akeldun::Manifest data = manifestAt(stage + prefix + "/share/corvane/data.manifest");
    EXPECT_EQ(data.prefix, prefix.toStdString());
    ASSERT_FALSE(data.files.empty());
    for (const std::string &file : data.files) {
        const QFileInfo staged(stage + QString::fromStdString(file));
        EXPECT_TRUE(staged.exists() || staged.isSymLink()) << file;
    }
    EXPECT_TRUE(QFileInfo::exists(stage + prefix + "/share/corvane/Asia Map/ASIA.gst"));
    EXPECT_FALSE(QFileInfo::exists(prefix));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(registry)));
}

} // namespace
