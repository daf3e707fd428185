// The uninstall helper: it removes exactly the files its manifest lists,
// then its registry key while that names this manifest, the manifest and
// the folders the install made once they are empty; a file that is not its
// manifest, or lists a path it must not touch, removes nothing.
#include "UninstallSupport.h"

#include <sys/stat.h>

using platform::Registry;

namespace {

// An installed part under a prefix with "-" and a blank in it.
struct Installed {
    QTemporaryDir dir;
    const QString prefix = dir.filePath("corvane-0.1 x");
    const QString manifest = prefix + "/lib/corvane/test.manifest";

    QString write(const QString &name, const QByteArray &bytes = "x") const
    {
        const QString path = prefix + "/" + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
        return path;
    }
    // A manifest of these files and folders (relative to the prefix).
    void writeManifest(const QStringList &files, const QStringList &folders) const
    {
        const QByteArray p = prefix.toUtf8();
        QByteArray text = "# Corvane manifest 1\nprefix " + p + "\nkey " + QByteArray::fromStdString(MAP_KEY) + "\n";
        for (const QString &file : files)
            text += "file " + p + "/" + file.toUtf8() + "\n";
        for (const QString &folder : folders)
            text += "folder " + p + folder.toUtf8() + "\n";
        write("lib/corvane/test.manifest", text);
    }
    std::string registry() const { return dir.filePath("registry").toStdString(); }
    void registerCommand(const QString &manifestNamed) const
    {
        changeRegistry(registry(), [&](Registry &r) {
            r.setText(MAP_KEY, "UninstallString",
                      "\"/nowhere/corvane-uninstall\" -f\"" + manifestNamed.toStdString() + "\"");
            r.setText(COMMON_KEY, "GridHandler", "kembril.ghl");
        });
    }
    Registry::Value value(const std::string &key, const std::string &name) const
    {
        return registryValue(registry(), key, name);
    }
    int uninstall(const std::vector<std::string> &arguments, QByteArray *output,
                  std::map<std::string, std::string> env = {}) const
    {
        std::vector<std::string> argv {(binFolder() + "/corvane-uninstall").toStdString()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        env["CORVANE_REGISTRY"] = registry();
        return run(argv, env, output);
    }
    int uninstall(QByteArray *output) const { return uninstall({"-f" + manifest.toStdString()}, output); }
};

TEST(UninstallHelper, RemovesItsFilesKeyManifestAndEmptyFolders)
{
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "the key names this manifest" : "the key names another manifest");
        Installed p;
        const QString outside = p.dir.filePath("outside.txt");
        QFile(outside).open(QIODevice::WriteOnly);
        p.write("bin/corvane");
        p.write("lib/corvane/quarnid.so");
        QDir().mkpath(p.prefix + "/share/corvane/Asia Map");
        // Links go as links: what they point at is not ours.
        ASSERT_EQ(::symlink(outside.toLocal8Bit().constData(),
                            (p.prefix + "/share/corvane/Asia Map/earth.jpg").toLocal8Bit().constData()),
                  0);
        ASSERT_EQ(::symlink(p.dir.path().toLocal8Bit().constData(),
                            (p.prefix + "/share/corvane/folder link").toLocal8Bit().constData()),
                  0);
        p.write("share/corvane/Asia Map/ASIA.gst");
        p.write("share/corvane/Asia Map/my notes.txt"); // the user's, not listed
        p.writeManifest({"bin/corvane", "lib/corvane/quarnid.so", "share/corvane/Asia Map/ASIA.gst",
                         "share/corvane/Asia Map/earth.jpg", "share/corvane/folder link", "bin/already gone"},
                        {"", "/bin", "/lib", "/lib/corvane", "/share", "/share/corvane", "/share/corvane/Asia Map"});
        p.registerCommand(named ? p.manifest : p.dir.filePath("other/test.manifest"));

        QByteArray output;
        EXPECT_EQ(p.uninstall(&output), 0);
        EXPECT_EQ(output.toStdString(), "");
        // The user's file and the folders holding it stay; so does what the
        // links pointed at.
        EXPECT_EQ(
            entriesBelow(p.prefix, QDir::AllEntries),
            QStringList({"share", "share/corvane", "share/corvane/Asia Map", "share/corvane/Asia Map/my notes.txt"}));
        EXPECT_TRUE(QFileInfo::exists(outside));
        EXPECT_EQ(p.value(MAP_KEY, "UninstallString").type, named ? Registry::NONE : Registry::TEXT);
        EXPECT_EQ(p.value(COMMON_KEY, "GridHandler").text, "kembril.ghl");

        // Run again, there is no manifest left to work from.
        EXPECT_EQ(p.uninstall(&output), 1);
        EXPECT_TRUE(output.contains("cannot read")) << output.constData();
    }
}

// Nothing is removed unless the whole file is a manifest whose every path
// is plain, absolute and inside its prefix.
TEST(UninstallHelper, RemovesNothingByWhatIsNotASafeManifest)
{
    const QByteArray header = "# Corvane manifest 1\n";
    const std::pair<const char *, QByteArray> cases[] = {
        {"not a manifest", "prefix P\nfile P/canary\n"},
        {"a path climbing out", header + "prefix P\nfile P/canary\nfile P/../outside\n"},
        {"a path outside the prefix", header + "prefix P\nfile P/canary\nfile /etc/hostname\n"},
        {"a relative path", header + "prefix P\nfile P/canary\nfile canary\n"},
        {"a doubled slash", header + "prefix P\nfile P/canary\nfolder P//bin\n"},
        {"a prefix with a trailing slash", header + "prefix P/\nfile P/canary\n"},
        {"a path before the prefix", header + "file P/canary\nprefix P\n"},
        {"no prefix", header + "key K\n"},
        {"a line of another kind", header + "prefix P\nfile P/canary\nremove P/canary\n"},
        {"two prefixes", header + "prefix P\nprefix /\nfile P/canary\n"},
    };
    for (const auto &[what, text] : cases) {
        SCOPED_TRACE(what);
        Installed p;
        const QString canary = p.write("canary");
        p.write("lib/corvane/test.manifest", QByteArray(text).replace("P", p.prefix.toUtf8()));
        QByteArray output;
        EXPECT_EQ(p.uninstall(&output), 1);
        EXPECT_TRUE(output.contains(p.manifest.toUtf8())) << output.constData();
        EXPECT_TRUE(QFileInfo::exists(canary));
        EXPECT_TRUE(QFileInfo::exists(p.manifest));
    }

    // A pipe or a folder in the manifest's place is refused, not waited on.
    Installed p;
    const QString canary = p.write("canary");
    QDir().mkpath(p.prefix + "/folder");
    ASSERT_EQ(::mkfifo((p.prefix + "/pipe").toLocal8Bit().constData(), 0600), 0);
    for (const char *name : {"/pipe", "/folder", "/missing"}) {
        QByteArray output;
        EXPECT_EQ(p.uninstall({"-f" + (p.prefix + name).toStdString()}, &output), 1) << name;
        EXPECT_FALSE(output.isEmpty()) << name;
    }
    // So are calls without one manifest after "-f".
    for (const std::vector<std::string> &arguments :
         std::vector<std::vector<std::string>> {{}, {"-f"}, {"-x" + p.manifest.toStdString()}, {"-fa", "-fb"}}) {
        QByteArray output;
        EXPECT_EQ(p.uninstall(arguments, &output), 2);
        EXPECT_TRUE(output.startsWith("usage:")) << output.constData();
    }
    EXPECT_TRUE(QFileInfo::exists(canary));
}

// Whatever lies outside the installation stays, however the manifest or a
// link in the tree points at it, and what stays is told. The installation
// is where its manifest is, whatever the manifest's prefix line says.
TEST(UninstallHelper, NothingOutsideTheInstallationGoes)
{
    struct Case {
        const char *what;
        // @P the prefix, @O a folder outside it, @L a link to @O, @M a link to @P.
        const char *manifest;
        const char *told;                             // in the output; empty when all went
        QStringList left;                             // below the prefix, besides the manifest
        const char *at = "lib/corvane/test.manifest"; // below the prefix, or /outside/... below @O
    };
    const QStringList all = {"bin",
                             "bin/corvane",
                             "lib",
                             "lib/corvane",
                             "share",
                             "share/corvane",
                             "share/corvane/Asia Map",
                             "share/corvane/Asia Map/ASIA.gst",
                             "share/corvane/earth.jpg",
                             "share/corvane/inner",
                             "share/corvane/linked"};
    QStringList withoutBin = all, withoutLink = all, withoutBinAndMap = all;
    withoutBin.removeAll("bin/corvane");
    withoutLink.removeAll("share/corvane/earth.jpg");
    withoutBinAndMap.removeAll("bin/corvane");
    withoutBinAndMap.removeAll("share/corvane/Asia Map/ASIA.gst");
    const Case cases[] = {
        {"a linked folder inside the prefix", "prefix @P\nfile @P/bin/corvane\nfile @P/share/corvane/linked/ASIA.gst\n",
         "linked/ASIA.gst", withoutBin},
        {"a linked prefix", "prefix @L\nfile @L/passwd\n", "prefix @L", all},
        {"the prefix /", "prefix /\nfile @P/bin/corvane\nfile @O/passwd\n", "prefix / ", all},
        {"a path climbing out", "prefix @P\nfile @P/bin/../../outside/passwd\n", "@P/bin/../../outside/passwd", all},
        {"a manifest out of an installation's place", "prefix @O\nfile @O/passwd\n", "lib/corvane or share/corvane",
         all, "/outside/lib/nowhere/test.manifest"},
        {"an entry that is a link to outside", "prefix @P\nfile @P/share/corvane/earth.jpg\n", "", withoutLink},
        {"a link to the prefix and a link inside it",
         "prefix @M\nfile @M/bin/corvane\nfile @M/share/corvane/inner/ASIA.gst\n", "", withoutBinAndMap},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Installed p;
        const QString outside = p.dir.filePath("outside"), linked = p.dir.filePath("linked prefix"),
                      mine = p.dir.filePath("my prefix");
        auto link = [](const QString &target, const QString &at) {
            ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
        };
        QDir().mkpath(outside + "/Asia Map");
        QFile(outside + "/passwd").open(QIODevice::WriteOnly); // standing in for /etc/passwd
        QFile(outside + "/Asia Map/ASIA.gst").open(QIODevice::WriteOnly);
        p.write("bin/corvane");
        p.write("share/corvane/Asia Map/ASIA.gst");
        QDir().mkpath(p.prefix + "/lib/corvane");
        link(outside + "/Asia Map", p.prefix + "/share/corvane/linked");
        link("Asia Map", p.prefix + "/share/corvane/inner");
        link(outside + "/passwd", p.prefix + "/share/corvane/earth.jpg");
        link(outside, linked);
        link(p.prefix, mine);
        const QString at = c.at[0] == '/' ? p.dir.filePath(c.at + 1) : p.prefix + "/" + c.at;
        QByteArray text = QByteArray("# Corvane manifest 1\n") + c.manifest;
        text.replace("@P", p.prefix.toUtf8()).replace("@O", outside.toUtf8());
        text.replace("@L", linked.toUtf8()).replace("@M", mine.toUtf8());
        QDir().mkpath(QFileInfo(at).path());
        QFile manifest(at);
        ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
        manifest.write(text);
        manifest.close();
        const QStringList outsideBefore = entriesBelow(outside, QDir::AllEntries);

        QByteArray output;
        const bool clean = c.told[0] == '\0';
        EXPECT_EQ(p.uninstall({"-f" + at.toStdString()}, &output), clean ? 0 : 1);
        const QByteArray told = QByteArray(c.told).replace("@P", p.prefix.toUtf8()).replace("@L", linked.toUtf8());
        if (clean)
            EXPECT_EQ(output.toStdString(), "");
        else
            EXPECT_TRUE(output.contains(told)) << output.constData();
        EXPECT_EQ(entriesBelow(outside, QDir::AllEntries).join(", ").toStdString(),
                  outsideBefore.join(", ").toStdString());
        QStringList left = c.left;
        if (!clean && at.startsWith(p.prefix))
            left << "lib/corvane/test.manifest"; // kept, to be run again
        left.sort();
        // A clean run takes the manifest; the folders were not listed, so they stay.
        EXPECT_EQ(entriesBelow(p.prefix, QDir::AllEntries).join(", ").toStdString(), left.join(", ").toStdString());
    }
}

// The station's link to the installed map goes once the map has gone, from
// the folder the station worked in ($XDG_DATA_HOME/corvane, or
// ~/.local/share/corvane); whatever else bears its name stays.
TEST(UninstallHelper, TheStationsLinkGoesWithTheMap)
{
    enum Entry { THE_MAP, ANOTHER_MAP, A_FOLDER };
    const struct {
        const char *what;
        bool xdg;
        Entry entry;
        bool notes; // the user's file in the installed map keeps it
        bool gone;
    } cases[] = {
        {"the installed map's link, in $XDG_DATA_HOME", true, THE_MAP, false, true},
        {"the installed map's link, in ~/.local/share", false, THE_MAP, false, true},
        {"a link to another map", false, ANOTHER_MAP, false, false},
        {"the user's own folder", true, A_FOLDER, false, false},
        {"the installed map's link while the map stays", false, THE_MAP, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Installed p;
        p.write("share/corvane/Asia Map/ASIA.gst");
        if (c.notes)
            p.write("share/corvane/Asia Map/my notes.txt");
        p.writeManifest({"share/corvane/Asia Map/ASIA.gst"},
                        {"", "/lib", "/lib/corvane", "/share", "/share/corvane", "/share/corvane/Asia Map"});
        const QString home = p.dir.filePath("home"), data = p.dir.filePath("data");
        const QString station = c.xdg ? data + "/corvane" : home + "/.local/share/corvane";
        const QString entry = station + "/Asia Map";
        QDir().mkpath(station);
        if (c.entry == A_FOLDER) {
            QDir().mkpath(entry);
        } else {
            const QString map = c.entry == THE_MAP ? p.prefix : p.dir.filePath("other");
            ASSERT_EQ(::symlink(QFile::encodeName(map + "/share/corvane/Asia Map").constData(),
                                QFile::encodeName(entry).constData()),
                      0);
        }
        QByteArray output;
        EXPECT_EQ(p.uninstall({"-f" + p.manifest.toStdString()}, &output,
                              {{"HOME", home.toStdString()}, {"XDG_DATA_HOME", c.xdg ? data.toStdString() : ""}}),
                  0);
        EXPECT_EQ(output.toStdString(), "");
        EXPECT_EQ(QFileInfo(entry).exists() || QFileInfo(entry).isSymLink(), !c.gone);
        EXPECT_TRUE(QFileInfo(station).isDir());
    }
}

// A folder listed as a file stays, is reported, and keeps the manifest, so
// that the command can be run again once it is dealt with.
TEST(UninstallHelper, WhatCannotGoKeepsTheManifestAndTheKey)
{
    Installed p;
    p.write("bin/corvane");
    QDir().mkpath(p.prefix + "/share/corvane/Asia Map");
    p.writeManifest({"bin/corvane", "share/corvane/Asia Map"}, {"", "/bin"});
    p.registerCommand(p.manifest);
    QByteArray output;
    EXPECT_EQ(p.uninstall(&output), 1);
    EXPECT_TRUE(output.contains("Asia Map is a folder, not removed")) << output.constData();
    EXPECT_FALSE(QFileInfo::exists(p.prefix + "/bin/corvane"));
    EXPECT_TRUE(QFileInfo(p.prefix + "/share/corvane/Asia Map").isDir());
    EXPECT_TRUE(QFileInfo::exists(p.manifest));
    EXPECT_EQ(p.value(MAP_KEY, "UninstallString").type, Registry::TEXT);
}

} // namespace
