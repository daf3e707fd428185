// The grid engine with small test handlers: the handler search and its
// order, binding, opening and closing by mode, creating with its null
// writes, the write-handler queries and the default write handler.
#include "GridSupport.h"
#include "GridText.h"
#include "platform/Registry.h"

#include <unistd.h>

namespace {

// The QFile closes when it goes out of scope at the return, so the bytes are on disk before the
// caller passes the path to the engine. Returning the path lets a test name and create a fixture
// in one expression.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// Asks the handler bound to the grid's raster to describe itself, so a test can tell which of
// several loaded handlers claimed a file.
std::string handlerName(GridRecord *grid)
{
    HandlerInfo info {};
    grid->raster->rh.RH_Identify(&info);
    return info.name;
}

// Several handlers can claim the same file, and the engine asks them in a fixed order. The first
// one that accepts the file opens it. Modules that lack the handler entry points sit in the folder
// alongside the real handlers.
TEST(GridEngine, HandlersAreAskedInLetterOrder)
{
    // ".ghb" comes before ".ghl" and ".ghr"; it has no RH_IsFormat, and a
    // plain module without RH_Identify sits at ".gha".
    EngineFolder folder({{"test_handler_b.so", "second.ghr"},
                         {"test_handler_a.so", "first.ghl"},
                         {"test_handler_noformat.so", "broken.ghb"},
                         {"test_module.so", "plain.gha"}});
    Engine ge(folder);
    // The leading byte of each fixture decides which test handler claims it: test-A, test-B, both,
    // or neither, as the cases below expect. The "!" in the bad fixture makes test-A accept the
    // file but fail to open it.
    const QString a = writeFile(folder.path("a.tst"), "A1");
    const QString b = writeFile(folder.path("b.tst"), "B1");
    const QString both = writeFile(folder.path("both.tst"), "*1");
    const QString none = writeFile(folder.path("none.tst"), "C1");
    const struct {
        QString file;
        const char *handler;
    } cases[] = {{a, "test-A"}, {b, "test-B"}, {both, "test-A"}};
    for (const auto &c : cases) {
        // Starts non-null so that the engine has to overwrite it. If the engine left it alone,
        // handlerName would follow the pointer and crash instead of failing cleanly.
        GridRecord *grid = reinterpret_cast<GridRecord *>(1);
        ASSERT_EQ(ge.open(u16(c.file).c_str(), 0, &grid), 1);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(handlerName(grid), c.handler) << c.file.toStdString();
        EXPECT_EQ(grid->magic, GRID_MAGIC);
        EXPECT_EQ(grid->mode, GRID_OPEN);
        EXPECT_EQ(grid->raster->status, RASTER_OK); // cleared after the handler's open
        // Closing also nulls the caller's pointer, which the next check relies on.
        EXPECT_EQ(ge.close(&grid), 1);
        EXPECT_EQ(grid, nullptr);
    }
    // No handler knows it: success without a grid.
    GridRecord *grid = reinterpret_cast<GridRecord *>(1);
    // Return value 1 alone does not mean a grid was opened. Callers must also check the pointer,
    // which stays null when no handler claims the file.
    EXPECT_EQ(ge.open(u16(none).c_str(), 0, &grid), 1);
    EXPECT_EQ(grid, nullptr);
    // The handler knows it but cannot open it.
    const QString bad = writeFile(folder.path("bad.tst"), "A!");
    // Here the handler claimed the file but could not open it, so the call returns 0.
    EXPECT_EQ(ge.open(u16(bad).c_str(), 0, &grid), 0);
    EXPECT_EQ(grid, nullptr);
}

TEST(GridEngine, OpenedGridsReadThroughTheHandler)
{
    EngineFolder folder({{"test_handler_a.so", "first.ghl"}});
    Engine ge(folder);
    writeFile(folder.path("a.tst"), "A1");
    // A relative name is the caller's, though the search runs in the engine's folder.
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    // The test runs inside the engine's folder so that the bare name "a.tst" resolves only there.
    // The engine may move to its own folder to search for handlers, and the check at "after" shows
    // it moves back.
    ASSERT_EQ(chdir(folder.dir.path().toLocal8Bit().constData()), 0);
    GridRecord *grid = nullptr;
    const int opened = ge.open(u"a.tst", 0, &grid);
    char after[4096];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    // The original folder is restored before any ASSERT runs, because a failing ASSERT returns
    // early and would leave the process in the temporary folder.
    EXPECT_EQ(chdir(here), 0);
    ASSERT_EQ(opened, 1);
    ASSERT_NE(grid, nullptr);
    EXPECT_STREQ(after, folder.dir.path().toLocal8Bit().constData()); // put back

    char16_t clause[GE_TEXT_UNITS];
    double w = 0, s = 0, e = 0, n = 0;
    ASSERT_EQ(ge.coordSys(grid, clause, &w, &s, &e, &n), 1);
    EXPECT_EQ(std::u16string(clause), u"CoordSys Earth Projection 1, 104");
    // The bounds come back in west, south, east, north order even though the call takes them as
    // four separate pointers.
    EXPECT_EQ(std::vector<double>({w, s, e, n}), std::vector<double>({110, 25, 111, 26})); // west, south, east, north
    double v = 0;
    // Preset to 1 so that reading back 0 proves the call wrote the no-data flag.
    std::uint8_t none = 1;
    EXPECT_EQ(ge.value(grid, 3, 2, &v, &none), 1);
    EXPECT_EQ(v, 32);
    EXPECT_EQ(none, 0);
    EXPECT_EQ(ge.value(grid, 9, 2, &v, &none), 0); // the handler refuses
    double lo = 0, hi = 0;
    EXPECT_EQ(ge.minMax(grid, &lo, &hi), 1);
    EXPECT_EQ(hi, 64);
    RasterRecord *r = nullptr;
    // The raster handle is both returned and stored through the out-parameter, so either form can
    // be used.
    EXPECT_EQ(ge.raster(grid, &r), grid->raster);
    EXPECT_EQ(r, grid->raster);

    // Closing by the wrong family is refused and changes nothing.
    auto closeContinuous = folder.fn<int (*)(GridRecord **)>("GE_CloseContinuousGrid");
    EXPECT_EQ(closeContinuous(&grid), 0);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(ge.close(&grid), 1);
    // A null grid is refused, not followed.
    EXPECT_EQ(ge.value(nullptr, 0, 0, &v, &none), 0);
    EXPECT_EQ(ge.coordSys(nullptr, clause, &w, &s, &e, &n), 0);
    EXPECT_EQ(ge.dimensions(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(ge.close(nullptr), 0);
}

// One writing handler is named kembril.ghl. A read-only handler, test_handler_a, is installed as
// reader.ghk so the tests can show it is never picked for writing. handler holds the path passed
// as the first argument to create.
class Writing : public ::testing::Test {
protected:
    EngineFolder folder {{{"test_writer.so", "kembril.ghl"}, {"test_handler_a.so", "reader.ghk"}}};
    QString handler = folder.path("kembril.ghl");

    // The writer handler records each call in a file named after the grid plus ".log". A missing
    // log yields an empty list, and empty lines are dropped so a trailing newline adds no entry.
    QStringList logOf(const QString &grid)
    {
        QFile f(grid + ".log");
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
};

TEST_F(Writing, ACreatedGridStartsAllNull)
{
    auto create =
        folder.fn<int (*)(const char16_t *, const char16_t *, const InflectionBlock *, std::uint8_t, std::uint32_t,
                          const GridDescription *, double, double, GridRecord **)>("GE_CreateContinuousGrid");
    auto write = folder.fn<int (*)(GridRecord *, int, int, double)>("GE_WriteContinuousValue");
    auto closeContinuous = folder.fn<int (*)(GridRecord **)>("GE_CloseContinuousGrid");
    Engine ge(folder);
    const QString file = folder.path("made");
    // Describes a 3 by 2 grid, matching the "create 3x2" entry the writer logs.
    const GridDescription description {u"CoordSys Earth Projection 1, 104", 3, 2, 0, 110, 111, 25, 26};
    InflectionBlock ramp {};
    ramp.count = 1;
    GridRecord *grid = nullptr;
    // The last two numbers become the grid's minimum and maximum, as the minMax check below shows.
    // They are taken from the create call, not from the values written.
    ASSERT_EQ(create(u16(handler).c_str(), u16(file).c_str(), &ramp, 1, 0xFFFFFF, &description, -5, 900, &grid), 1);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->mode, GRID_CREATED);
    EXPECT_EQ(grid->type, GRID_CONTINUOUS);
    double lo = 0, hi = 0;
    EXPECT_EQ(ge.minMax(grid, &lo, &hi), 1);
    EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(-5.0, 900.0));
    char16_t clause[GE_TEXT_UNITS];
    double w, s, e, n;
    EXPECT_EQ(ge.coordSys(grid, clause, &w, &s, &e, &n), 1);
    EXPECT_EQ(std::u16string(clause), u"CoordSys Earth Projection 1, 104");
    EXPECT_EQ(write(grid, 1, 1, 12.5), 1);
    EXPECT_EQ(ge.close(&grid), 0); // a created grid closes only as created
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(closeContinuous(&grid), 1);
    EXPECT_EQ(grid, nullptr);
    // Creating a grid writes a null to every cell, row by row with the column changing fastest.
    // For this 3 by 2 grid that gives six null entries, in order from (0,0) to (2,1). The single
    // value write and the close follow them.
    EXPECT_EQ(logOf(file),
              QStringList({"create 3x2 CoordSys Earth Projection 1, 104", "null 0 0", "null 1 0", "null 2 0",
                           "null 0 1", "null 1 1", "null 2 1", "value 1 1 12.500000", "close"}));

    // A create the handler refuses leaves no grid behind.
    const QString refused = folder.path("refuse");
    // Starts non-null again so that a refused create is shown to reset the caller's pointer.
    grid = reinterpret_cast<GridRecord *>(1);
    EXPECT_EQ(create(u16(handler).c_str(), u16(refused).c_str(), &ramp, 1, 0, &description, 0, 1, &grid), 0);
    EXPECT_EQ(grid, nullptr);
    // The handler received the create call and nothing after it: no null writes and no close.
    EXPECT_EQ(logOf(refused), QStringList({"create 3x2 CoordSys Earth Projection 1, 104"}));
    // Nor does a handler that cannot write.
    EXPECT_EQ(
        create(u16(folder.path("reader.ghk")).c_str(), u16(refused).c_str(), &ramp, 1, 0, &description, 0, 1, &grid),
        0);
    EXPECT_EQ(grid, nullptr);
}

TEST_F(Writing, ClassifiedGridsKeepTheirOwnClassNames)
{
    auto create = folder.fn<int (*)(const char16_t *, const char16_t *, const InflectionBlock *, std::uint8_t,
                                    std::uint32_t, const GridDescription *, GridRecord **)>("GE_CreateClassifiedGrid");
    auto write = folder.fn<int (*)(GridRecord *, int, int, std::int32_t)>("GE_WriteClassifiedValue");
    auto closeClassified = folder.fn<int (*)(GridRecord **)>("GE_CloseClassifiedGrid");
    const QString file = folder.path("classes");
    const GridDescription description {u"", 1, 1, 0, 0, 1, 0, 1};
    std::u16string forest = u"forest", water = u"water";
    InflectionBlock block {};
    block.count = 2;
    // These entries point into the test's own strings. The test then changes the first string to
    // show the grid does not depend on them.
    block.className[0] = forest.data();
    block.className[1] = water.data();
    GridRecord *grid = nullptr;
    ASSERT_EQ(create(u16(handler).c_str(), u16(file).c_str(), &block, 0, 0, &description, &grid), 1);
    forest[0] = u'X'; // the grid holds copies
    EXPECT_EQ(std::u16string(grid->inflections.className[0]), u"forest");
    EXPECT_NE(grid->inflections.className[1], water.data());
    EXPECT_EQ(write(grid, 0, 0, 1), 1);
    EXPECT_EQ(closeClassified(&grid), 1);
    // The 1 by 1 grid gets one null write. The class names are logged in the order they were
    // given.
    EXPECT_EQ(logOf(file), QStringList({"classes forest water", "null 0 0", "class 0 0 1", "close"}));
}

TEST_F(Writing, WriteHandlersAreFoundAndNamed)
{
    auto count = folder.fn<int (*)(int, std::uint16_t *)>("GE_CountWriteHandlers");
    auto find = folder.fn<int (*)(int, HandlerInfo **, int)>("GE_FindWriteHandlers");
    auto info = folder.fn<int (*)(int, const char16_t *, HandlerInfo *)>("GE_GetHandlerInfo");
    auto extension = folder.fn<int (*)(int, const char16_t *, char16_t *)>("GE_GetDefaultFileExtension");
    // Preset to 99 so that each matching count proves the call wrote it. The writer counts for
    // types 1 and 2, and no handler counts for type 3.
    std::uint16_t n = 99;
    for (const auto &[type, expected] : std::vector<std::pair<int, int>> {{1, 1}, {2, 1}, {3, 0}}) {
        EXPECT_EQ(count(type, &n), 1);
        EXPECT_EQ(n, expected) << type;
    }
    HandlerInfo list[2] {};
    HandlerInfo *array = list;
    // With room for zero entries the call still returns 1 but copies nothing. The zero-initialised
    // version field shows the entry was left untouched.
    EXPECT_EQ(find(1, &array, 0), 1);
    EXPECT_EQ(list[0].version, 0); // no room: nothing copied
    EXPECT_EQ(find(1, &array, 2), 1);
    EXPECT_EQ(list[0].version, HANDLER_VERSION);
    // The name field holds UTF-16 text and is read through a cast, while the description is a
    // narrow string.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(list[0].name)), u"kembril.ghl");
    EXPECT_STREQ(list[0].description, "Test Grid");
    EXPECT_EQ(list[1].version, 0);
    HandlerInfo one {};
    EXPECT_EQ(info(1, u"kembril.ghl", &one), 1);
    // Asking about a handler that cannot write fails just as asking about one that is absent does.
    EXPECT_EQ(info(1, u"reader.ghk", &one), 0);
    EXPECT_EQ(info(1, u"absent.ghl", &one), 0);
    // Four units hold the three-letter extension plus its terminator.
    char16_t ext[4] = {};
    EXPECT_EQ(extension(1, u"kembril.ghl", ext), 1);
    EXPECT_EQ(std::u16string(ext), u"tgd");
    EXPECT_EQ(extension(1, u"reader.ghk", ext), 0);
}

TEST_F(Writing, DefaultWriteHandlerFromTheRegistry)
{
    auto defaultHandler = folder.fn<int (*)(int, char16_t *)>("GE_GetDefaultWriteHandler");
    const QString file = folder.path("registry");
    // The registry file lives in the test folder. The results below show that the engine reads the
    // same file the test saves.
    qputenv("CORVANE_REGISTRY", file.toLocal8Bit());
    platform::Registry registry;
    std::string error;
    char16_t name[GE_TEXT_UNITS] = {};
    // Nothing set: the native handler, which is here and writes.
    EXPECT_EQ(defaultHandler(1, name), 1);
    EXPECT_EQ(std::u16string(name), u"kembril.ghl");
    EXPECT_EQ(defaultHandler(3, name), 0);
    // Installs a second copy of the writer under the name the registry will point to.
    folder.copy("test_writer.so", "chosen.ghm");
    registry.setText(GE_REGISTRY_KEY, GE_REGISTRY_VALUE, "/elsewhere/chosen.ghm"); // its folder is not used
    ASSERT_TRUE(registry.save(error)) << error;
    EXPECT_EQ(defaultHandler(2, name), 1);
    EXPECT_EQ(std::u16string(name), u"chosen.ghm");
    registry.setNumber(GE_REGISTRY_KEY, GE_REGISTRY_VALUE, 7); // not text: as if absent
    ASSERT_TRUE(registry.save(error)) << error;
    EXPECT_EQ(defaultHandler(1, name), 1);
    EXPECT_EQ(std::u16string(name), u"kembril.ghl");
    registry.setText(GE_REGISTRY_KEY, GE_REGISTRY_VALUE, "reader.ghk"); // cannot write
    ASSERT_TRUE(registry.save(error)) << error;
    // When the registry names a handler that cannot write, the call returns 0 rather than falling
    // back to the native writer.
    EXPECT_EQ(defaultHandler(1, name), 0);
    qunsetenv("CORVANE_REGISTRY");
}

TEST(GridEngine, TheEngineObjectForwards)
{
    EngineFolder folder({{"test_handler_a.so", "first.ghl"}});
    // The engine also exports a factory for an object whose methods forward to the same exports.
    auto create = folder.fn<CreateGridEngineFn>("CreateGridEngine");
    writeFile(folder.path("a.tst"), "A1");
    IGridEngine *engine = create();
    GridRecord *grid = nullptr;
    ASSERT_EQ(engine->OpenGrid(u16(folder.path("a.tst")).c_str(), 0, &grid), 1);
    std::int32_t w = 0, h = 0;
    EXPECT_EQ(engine->GetDimensions(grid, &w, &h), 1);
    // Handler A reports its grids as 7 columns by 5 rows.
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(7, 5));
    std::uint16_t type = 0;
    EXPECT_EQ(engine->GetGridType(grid, &type), 1);
    EXPECT_EQ(type, GRID_CONTINUOUS);
    EXPECT_EQ(engine->SetNullColor(grid, 0x123456), 1);
    // Preset to 1 so that reading back 0 shows that setting a null colour also clears the
    // transparent flag.
    std::uint8_t transparent = 1;
    std::uint32_t colour = 0;
    EXPECT_EQ(engine->GetNullColor(grid, &transparent, &colour), 1);
    EXPECT_EQ(std::make_pair(int(transparent), colour), std::make_pair(0, 0x123456u));
    InflectionBlock block {};
    block.count = 2;
    block.value[1] = 9;
    EXPECT_EQ(engine->SetInflections(grid, &block), 1);
    InflectionBlock back {};
    EXPECT_EQ(engine->GetInflections(grid, &back), 1);
    EXPECT_EQ(back.value[1], 9);
    EXPECT_EQ(engine->SetNameOfOptionalHillshadeFile(grid, u"x.mih"), 1); // the handler has none: no effect
    char16_t name[GE_TEXT_UNITS];
    EXPECT_EQ(engine->GetNameOfHillshadeFile(grid, name), 1); // the grid's own file name
    EXPECT_EQ(std::u16string(name), u16(folder.path("a.tst")));
    EXPECT_EQ(engine->CloseGrid(&grid), 1);
    // The caller owns the object returned by CreateGridEngine and deletes it only after the grid
    // is closed.
    delete engine;
}

} // namespace
