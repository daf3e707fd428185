// The three elevation handlers through the engine, loaded as the map
// component loads them, against GDAL reading the same files; the colour,
// hillshade and datum rules; and damaged files.
#include "GridSupport.h"
#include "GridText.h"

#include <algorithm>
#include <fstream>

namespace {

// A surface with negative heights, heights above 5000 m and holes.
RawGrid surface(int width, int height, double ulx, double uly, double xdim, double ydim, double noData)
{
    // Fills a RawGrid row by row from the north, row 0 first, so cell (c, r) sits at index r *
    // width + c; the spacing and corner are stored as given.
    RawGrid g;
    g.width = width;
    g.height = height;
    g.ulx = ulx;
    g.uly = uly;
    g.xdim = xdim;
    g.ydim = ydim;
    g.noData = noData;
    // The width and height are multiplied as size_t, so a large grid's cell count is not computed
    // in int.
    g.values.resize(std::size_t(width) * std::size_t(height));
    // Heights run from -1500 to 7499, because the modulo of non-negative operands lies in 0..8999;
    // holes fall where (c*31 + r*17) is a multiple of 101. For example, (0, 0) is a hole, and (1,
    // 0) holds -1500 + 7919 = 6419, which is above 5000.
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            g.values[std::size_t(r) * std::size_t(width) + std::size_t(c)] =
                (c * 31 + r * 17) % 101 == 0 ? noData : -1500 + (c * 7919 + r * 104729) % 9000;
    return g;
}

enum class Corners { Posts, Cells }; // bounds from the first post, or the cells' outer edges

class Elevation : public ::testing::Test {
protected:
    EngineFolder folder {
        {{"hesquin.ghl", "hesquin.ghl"}, {"larvesh.ghl", "larvesh.ghl"}, {"ospreth.ghr", "ospreth.ghr"}}};
    // Members are built in declaration order, so the folder with its three handler modules exists
    // before the engine is built over it.
    Engine ge {folder};
    // This is the folder's own path, handed to gdalRead as its working place.
    QString scratch = folder.path("");

    // Writes `input` as GDAL's raw grid and translates it with GDAL.
    QString make(const RawGrid &input, const QString &name, const QString &gdalArguments)
    {
        // Every call overwrites the same input.bil and input.hdr, so one make must finish before
        // the next starts.
        writeEhdr(folder.path("input.bil"), folder.path("input.hdr"), input);
        // The paths are quoted for the shell, and gdalArguments pick the output driver and the
        // spatial reference.
        run(QString("gdal_translate -q %1 '%2' '%3'").arg(gdalArguments, folder.path("input.bil"), folder.path(name)));
        return folder.path(name);
    }

    GridRecord *open(const QString &file)
    {
        GridRecord *grid = nullptr;
        // This uses EXPECT rather than ASSERT, since a function returning a value cannot use
        // ASSERT. The engine returns 1 even when no handler takes the file, so callers must still
        // check the grid for null.
        EXPECT_EQ(ge.open(u16(file).c_str(), 0, &grid), 1) << file.toStdString();
        return grid;
    }

    std::string handlerOf(GridRecord *grid)
    {
        HandlerInfo info {};
        // The handler fills in its name, which the tests compare with the module file that should
        // have taken the grid.
        grid->raster->rh.RH_Identify(&info);
        return info.name;
    }

    // Every cell and the bounds, as GDAL reads the same file. GDAL gives
    // cells: the centre of the north-west one and the spacing. Our grids
    // are posts (a value at each position, the bounds running from the
    // first post by count x spacing) or, for the 30-arc-second tiles, cells
    // (the bounds are their outer edges). Each of our values must sit in
    // the GDAL cell that holds its position: at the cell's centre, except
    // that GDAL puts the posts of a UTM model on its cells' southern edges
    // (`postFromNorth` 1) and gives it one more, empty, row at the south.
    void expectGdalAgrees(const QString &file, const char *handler, Corners corners, double postFromNorth = 0.5,
                          int extraRows = 0)
    {
        // GDAL reads the file independently; its width, height, centre of the north-west cell,
        // spacing and no-data value are the reference for everything below.
        const RawGrid gdal = gdalRead(file, scratch);
        GridRecord *grid = open(file);
        ASSERT_NE(grid, nullptr) << file.toStdString();
        EXPECT_EQ(handlerOf(grid), handler);
        std::int32_t w = 0, h = 0;
        ge.dimensions(grid, &w, &h);
        // extraRows makes up for the empty southern row that GDAL adds to a UTM model.
        ASSERT_EQ(std::make_pair(int(w), int(h) + extraRows), std::make_pair(gdal.width, gdal.height));
        double west = 0, south = 0, east = 0, north = 0;
        char16_t clause[GE_TEXT_UNITS];
        ge.coordSys(grid, clause, &west, &south, &east, &north);
        // The bounds must span exactly count times spacing. The tolerance is relative, so it
        // serves both degrees and UTM metres.
        EXPECT_NEAR(east, west + w * gdal.xdim, 1e-9 * std::abs(east));
        EXPECT_NEAR(north, south + h * gdal.ydim, 1e-9 * std::abs(north));
        // These are the outer west and north edges of GDAL's north-west cell, half a spacing out
        // from its centre.
        const double gdalLeft = gdal.ulx - gdal.xdim / 2, gdalTop = gdal.uly + gdal.ydim / 2;
        const bool posts = corners == Corners::Posts;
        ASSERT_EQ(ge.startRead(grid), 1);
        long differences = 0, misplaced = 0, values = 0, holes = 0, high = 0, negative = 0;
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                // A post lies on the grid position itself, a cell at its centre. Row 0 is the
                // northernmost, so a post's y counts down from south + (h - 1) * spacing.
                const double x = west + (c + (posts ? 0 : 0.5)) * gdal.xdim;
                const double y = posts ? south + (h - 1 - r) * gdal.ydim : north - (r + 0.5) * gdal.ydim;
                // This converts back to GDAL's fractional column and row. For posts where GDAL's
                // ulx equals west, gc = (c*xdim + xdim/2)/xdim - 0.5 = c. With postFromNorth 1, gr
                // equals r only when y lies on the southern edge of GDAL row r.
                const double gc = (x - gdalLeft) / gdal.xdim - 0.5;
                const double gr = (gdalTop - y) / gdal.ydim - postFromNorth;
                misplaced += std::abs(gc - c) > 1e-6 || std::abs(gr - r) > 1e-6;
                double v = 0;
                std::uint8_t none = 0;
                // All coordinates here are in range, so a refusal would be a failure of the engine
                // and not a hole.
                ASSERT_EQ(ge.value(grid, c, r, &v, &none), 1);
                const double expected = gdal.at(c, r);
                // GDAL marks holes only by equality with its no-data value.
                const bool gdalNone = expected == gdal.noData;
                // A cell differs when exactly one side has a hole, or when both hold values that
                // are not exactly equal; the heights are integers, so exact equality is fair.
                differences += none != gdalNone || (!none && v != expected);
                values += !none;
                holes += none;
                high += !none && v > 5000;
                negative += !none && v < 0;
            }
        EXPECT_EQ(misplaced, 0) << file.toStdString();
        EXPECT_EQ(differences, 0) << file.toStdString();
        // Nothing GDAL reads is missing from ours.
        EXPECT_EQ(values,
                  std::count_if(gdal.values.begin(), gdal.values.end(), [&](double v) { return v != gdal.noData; }));
        // The surface's holes, heights above 5000 m and negative heights must all survive the
        // round trip through the file format, or the comparison would prove less.
        EXPECT_GT(holes, 0);
        EXPECT_GT(high, 0);
        EXPECT_GT(negative, 0);
        EXPECT_EQ(ge.endRead(grid), 1);
        ge.close(&grid);
    }
};

TEST_F(Elevation, DtedLevelsAgreeWithGdal)
{
    // Level 0 at 25 N 110 E; levels 1 and 2 at 80 N, where the longitude
    // spacing is wider and the files stay small.
    const struct {
        const char *name;
        int width, height;
        double north, xSeconds, ySeconds;
    } levels[] = {{"n25e110.dt0", 121, 121, 26, 30, 30},
                  {"n80e110.dt1", 201, 1201, 81, 18, 3},
                  {"n80e110.dt2", 601, 3601, 81, 6, 1}};
    for (const auto &l : levels) {
        SCOPED_TRACE(l.name);
        const QString file =
            make(surface(l.width, l.height, 110, l.north, l.xSeconds / 3600, l.ySeconds / 3600, -32767), l.name,
                 "-of DTED -a_srs EPSG:4326");
        expectGdalAgrees(file, "hesquin.ghl", Corners::Posts);
    }
    // The level-0 file is left over from the loop and is reopened to check its georeference.
    GridRecord *grid = open(folder.path("n25e110.dt0"));
    ASSERT_NE(grid, nullptr);
    EXPECT_STREQ(static_cast<const char *>(grid->coordSys), "CoordSys Earth Projection 1, 104");
    // The south-west corner is one degree below the upper-left latitude of 26.
    EXPECT_EQ(std::make_pair(grid->west, grid->south), std::make_pair(110.0, 25.0));
    ge.close(&grid);
}

TEST_F(Elevation, UsgsDemAgreesWithGdal)
{
    // The grid has the same shape as the level-0 tile, written as a geographic USGS DEM.
    const QString geographic = make(surface(121, 121, 110, 26, 30.0 / 3600, 30.0 / 3600, -32767), "geographic.dem",
                                    "-of USGSDEM -a_srs EPSG:4326");
    expectGdalAgrees(geographic, "larvesh.ghl", Corners::Posts);
    GridRecord *grid = open(geographic);
    ASSERT_NE(grid, nullptr);
    EXPECT_STREQ(static_cast<const char *>(grid->coordSys), "CoordSys Earth Projection 1, 62");
    ge.close(&grid);

    // UTM zone 49 north, 30 m spacing.
    const QString utm =
        make(surface(60, 45, 400015, 2701335, 30, 30, -32767), "utm.dem", "-of USGSDEM -a_srs EPSG:32649");
    // This is the UTM case described at expectGdalAgrees: the posts sit on GDAL's southern cell
    // edges, and GDAL has one row more.
    expectGdalAgrees(utm, "larvesh.ghl", Corners::Posts, 1.0, 1);
    grid = open(utm);
    ASSERT_NE(grid, nullptr);
    EXPECT_STREQ(static_cast<const char *>(grid->coordSys),
                 "CoordSys Earth Projection 8, 62, \"m\", 111, 0, 0.9996, 500000, 0");
    ge.close(&grid);
}

TEST_F(Elevation, Gtopo30AgreesWithGdal)
{
    // As GDAL writes it (little-endian), and as the tiles come (big-endian,
    // upper-case names), which the DEM handler before it must pass over.
    const RawGrid tile = surface(240, 180, 100 + 15.0 / 3600, 40 - 15.0 / 3600, 30.0 / 3600, 30.0 / 3600, -9999);
    writeEhdr(folder.path("input.bil"), folder.path("input.hdr"), tile);
    run(QString("gdal_translate -q -of EHdr -ot Int16 '%1' '%2'")
            .arg(folder.path("input.bil"), folder.path("gdal.bil")));
    expectGdalAgrees(folder.path("gdal.bil"), "ospreth.ghr", Corners::Cells);
    // The value true writes the big-endian form under upper-case names, and E100N40 names the
    // tile's outer corner.
    writeEhdr(folder.path("E100N40.DEM"), folder.path("E100N40.HDR"), tile, true);
    expectGdalAgrees(folder.path("E100N40.DEM"), "ospreth.ghr", Corners::Cells);
}

// A level-0 tile to change by hand.
class SmallTile : public Elevation {
protected:
    QString file;
    // Data starts after the three DTED header records of 80, 648 and 2700 bytes, which sum to
    // 3428.
    static constexpr int DATA = 80 + 648 + 2700;
    void SetUp() override
    {
        // SetUp runs before each test, so every test patches a fresh tile.dt0.
        file =
            make(surface(121, 121, 110, 26, 30.0 / 3600, 30.0 / 3600, -32767), "tile.dt0", "-of DTED -a_srs EPSG:4326");
    }
    // Overwrites bytes in place, keeping the file's length; the QFile closes when it leaves scope,
    // before the grid is opened.
    void patch(qint64 at, const QByteArray &bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(at);
        f.write(bytes);
    }
    // The byte offset of cell (c, r) of a 121 x 121 tile.
    static qint64 cell(int c, int r) { return DATA + c * (2 * 121 + 12) + 8 + 2 * (120 - r); }

    std::vector<std::array<int, 3>> line(GridRecord *grid, int row, int left, int right)
    {
        auto start = grid->raster->rh.RH_StartDraw;
        auto get = grid->raster->rh.RH_GetLine;
        // The span's right edge is exclusive; the draw must report a width of right - left.
        GridRect span {left, 0, right, 1};
        std::int32_t width = 0;
        EXPECT_EQ(start(grid->raster, nullptr, &span, 0, &width), 1);
        EXPECT_EQ(width, right - left);
        std::uint8_t *pixels = nullptr;
        // The value starts at 7 so the test can see that RH_GetLine writes 0 into it.
        std::int16_t zero = 7;
        EXPECT_EQ(get(grid->raster, row, &pixels, &zero), 1);
        EXPECT_EQ(zero, 0);
        std::vector<std::array<int, 3>> out;
        // There are three bytes per pixel, red first. They are copied out before RH_EndDraw is
        // called.
        for (int x = 0; pixels && x < width; ++x)
            out.push_back({pixels[3 * x], pixels[3 * x + 1], pixels[3 * x + 2]});
        grid->raster->rh.RH_EndDraw(grid->raster);
        return out;
    }

    void writeColours(const QByteArray &text)
    {
        // The colour file takes its name from the DTED handler module and lives in the engine's
        // folder.
        QFile f(folder.path("hesquin.clr"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
};

TEST_F(SmallTile, SignAndMagnitude)
{
    // Heights are 16-bit big-endian sign and magnitude: 0x8005 is -5, 0x0005 is 5, and 0x8000 is a
    // negative zero that reads as 0. 0xFFFF is -32767, which counts as no data.
    patch(cell(0, 0), QByteArray("\x80\x05", 2));
    patch(cell(0, 1), QByteArray("\x00\x05", 2));
    patch(cell(0, 2), QByteArray("\x80\x00", 2));
    patch(cell(0, 3), QByteArray("\xFF\xFF", 2));
    GridRecord *grid = open(file);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(ge.startRead(grid), 1);
    const std::pair<double, int> expected[] = {{-5, 0}, {5, 0}, {0, 0}, {-32767, 1}};
    for (int r = 0; r < 4; ++r) {
        double v = 0;
        // The value starts at 9 so the test can see that the call writes the flag.
        std::uint8_t none = 9;
        ASSERT_EQ(ge.value(grid, 0, r, &v, &none), 1);
        EXPECT_EQ(std::make_pair(v, int(none)), expected[r]) << r;
    }
    ge.endRead(grid);
    ge.close(&grid);
}

TEST_F(SmallTile, DatumOtherThanWgs84)
{
    // Five characters are written 144 bytes into the DSI record, over the tile's datum. A datum
    // other than WGS 84 must leave the clause empty.
    patch(80 + 144, "NAD27");
    GridRecord *grid = open(file);
    ASSERT_NE(grid, nullptr);
    EXPECT_STREQ(static_cast<const char *>(grid->coordSys), "");
    ge.close(&grid);
}

TEST_F(SmallTile, ColourFiles)
{
    InflectionBlock ramp {};
    // No colour file: the default ramp.
    GridRecord *grid = open(file);
    ASSERT_NE(grid, nullptr);
    ge.inflections(grid, &ramp);
    ASSERT_EQ(ramp.count, 6);
    // The second of the six default entries is 0 m at red 22, green 65, blue 209, packed as red *
    // 65536 + green * 256 + blue.
    EXPECT_EQ(std::make_pair(ramp.value[1], ramp.colour[1]), std::make_pair(0.0, 22u * 65536 + 65 * 256 + 209));
    ge.close(&grid);
    // A bad second line: all six defaults again.
    writeColours("3\n0 1 2 3\nnot a line\n100 4 5 6\n");
    grid = open(file);
    ge.inflections(grid, &ramp);
    EXPECT_EQ(ramp.count, 6);
    ge.close(&grid);
    // PERCENT spans the grid's own minimum to maximum.
    writeColours("2\nPERCENT\n0 0 0 255\n100 255 0 0\n");
    grid = open(file);
    double lo = 0, hi = 0;
    ge.minMax(grid, &lo, &hi);
    ge.inflections(grid, &ramp);
    ASSERT_EQ(ramp.count, 2);
    EXPECT_EQ(std::make_pair(ramp.value[0], ramp.value[1]), std::make_pair(lo, hi));
    EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(-1500.0, 7499.0));
    ge.close(&grid);
}

TEST_F(SmallTile, ColoursBetweenInflections)
{
    // Columns 5 to 7 of the north row are patched so that one drawn line covers the midpoint, the
    // top inflection and a hole.
    patch(cell(5, 0), QByteArray("\x00\x05", 2)); // 5 m
    patch(cell(6, 0), QByteArray("\x00\x0A", 2)); // 10 m
    patch(cell(7, 0), QByteArray("\xFF\xFF", 2)); // no data
    GridRecord *grid = open(file);
    ASSERT_NE(grid, nullptr);
    InflectionBlock ramp {};
    ramp.count = 2;
    ramp.value[0] = 0;
    ramp.colour[0] = 22 * 65536 + 65 * 256 + 209;
    ramp.value[1] = 10;
    ramp.colour[1] = 0 * 65536 + 64 * 256 + 0;
    ASSERT_EQ(ge.setInflections(grid, &ramp), 1);
    // The engine function is looked up by name; 0x010203 is red 1, green 2, blue 3.
    auto setNull = folder.fn<int (*)(GridRecord *, std::uint32_t)>("GE_SetNullColor");
    setNull(grid, 0x010203);
    const auto pixels = line(grid, 0, 5, 8);
    ASSERT_EQ(pixels.size(), 3u);
    // 5 m is halfway between (22, 65, 209) and (0, 64, 0), which gives (11, 64.5, 104.5); the
    // halves are dropped.
    EXPECT_EQ(pixels[0], (std::array<int, 3> {11, 64, 104})); // halfway
    EXPECT_EQ(pixels[1], (std::array<int, 3> {0, 64, 0}));
    EXPECT_EQ(pixels[2], (std::array<int, 3> {1, 2, 3})); // the null colour
    // After drawing, the raster carries a palette with the expected magic and 256 entries.
    EXPECT_EQ(grid->raster->palette->magic, PALETTE_MAGIC);
    EXPECT_EQ(grid->raster->palette->count, 256u);
    ge.close(&grid);
}

TEST_F(SmallTile, HillshadeWrittenReadAndApplied)
{
    auto openForShade = folder.fn<int (*)(const char16_t *, int, GridRecord **)>("GE_OpenToAddHillshade");
    auto closeForShade = folder.fn<int (*)(GridRecord **)>("GE_CloseForHillshade");
    auto setShade = folder.fn<int (*)(GridRecord *, int, int, std::int32_t)>("GE_SetHillshade");
    auto contains = folder.fn<int (*)(GridRecord *, std::int32_t *)>("GE_ContainHillshade");
    auto display = folder.fn<int (*)(GridRecord *, std::int32_t)>("GE_DisplayHillshade");
    // Two neighbouring heights in the north row are set, so that their ramp colours are known
    // exactly.
    patch(cell(0, 0), QByteArray("\x00\x64", 2)); // 100 m
    patch(cell(1, 0), QByteArray("\x00\x00", 2)); // 0 m
    // A grid opened only to read stores no hillshade.
    GridRecord *grid = open(file);
    ASSERT_NE(grid, nullptr);
    // A grid opened only to read refuses a shade. The query still succeeds, returning 1, while its
    // flag reports that no hillshade is stored.
    EXPECT_EQ(setShade(grid, 0, 0, 40), 0);
    std::int32_t flag = 1;
    EXPECT_EQ(contains(grid, &flag), 1);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(display(grid, 1), 0); // nothing to display
    ge.close(&grid);

    // This opening allows shades to be set. Closing writes them to tile.mih next to the tile.
    ASSERT_EQ(openForShade(u16(file).c_str(), 0, &grid), 1);
    EXPECT_EQ(setShade(grid, 0, 0, 40), 1);
    EXPECT_EQ(setShade(grid, 1, 0, -20), 1);
    // Columns run from 0 to 120, so 121 is refused.
    EXPECT_EQ(setShade(grid, 121, 0, 1), 0); // outside the grid
    EXPECT_EQ(closeForShade(&grid), 1);
    QFile mih(folder.path("tile.mih"));
    // The file is an 8-byte header plus one 16-bit value per cell: 8 + 2 * 14641 = 29290 bytes.
    ASSERT_EQ(mih.size(), 8 + 2 * 121 * 121);

    grid = open(file);
    EXPECT_EQ(contains(grid, &flag), 1);
    EXPECT_EQ(flag, 1);
    InflectionBlock ramp {};
    ramp.count = 2; // 100 m is (240, 100, 10), 0 m is (10, 10, 10)
    ramp.value[0] = 0;
    ramp.colour[0] = 10 * 65536 + 10 * 256 + 10;
    ramp.value[1] = 100;
    ramp.colour[1] = 240 * 65536 + 100 * 256 + 10;
    ge.setInflections(grid, &ramp);
    auto shaded = line(grid, 0, 0, 3);
    // The shade is added to each channel and the result clamped to 0..255: (240, 100, 10) + 40
    // gives (255, 140, 50), and (10, 10, 10) - 20 gives (0, 0, 0).
    EXPECT_EQ(shaded[0], (std::array<int, 3> {255, 140, 50}));
    EXPECT_EQ(shaded[1], (std::array<int, 3> {0, 0, 0}));
    // Turning the display off restores the plain ramp colour of 100 m.
    EXPECT_EQ(display(grid, 0), 1);
    EXPECT_EQ(line(grid, 0, 0, 1)[0], (std::array<int, 3> {240, 100, 10}));
    ge.close(&grid);

    // A hillshade file of the wrong size is not used.
    ASSERT_TRUE(mih.open(QIODevice::ReadWrite));
    // The file is cut to 100 bytes, which no longer matches 8 + 2 * 121 * 121, so the hillshade is
    // dropped when the grid opens.
    mih.resize(100);
    mih.close();
    grid = open(file);
    EXPECT_EQ(contains(grid, &flag), 1);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(display(grid, 1), 0);
    ge.close(&grid);
}

TEST_F(SmallTile, RequestsOutsideTheGridAreRefused)
{
    GridRecord *grid = open(file);
    ASSERT_NE(grid, nullptr);
    double v = 0;
    std::uint8_t none = 0;
    // Values are served only between startRead and endRead.
    EXPECT_EQ(ge.value(grid, 0, 0, &v, &none), 0); // not between StartRead and EndRead
    ASSERT_EQ(ge.startRead(grid), 1);
    // These four coordinates lie one step outside each edge of the 121 x 121 grid. Each is refused
    // and leaves RASTER_OUTSIDE as the status.
    for (const auto &[c, r] : std::vector<std::pair<int, int>> {{-1, 0}, {0, -1}, {121, 0}, {0, 121}}) {
        EXPECT_EQ(ge.value(grid, c, r, &v, &none), 0) << c << "," << r;
        EXPECT_EQ(grid->raster->status, RASTER_OUTSIDE);
    }
    ge.endRead(grid);
    RasterRecord *raster = grid->raster;
    // The first span reaches column 122 of a 121-column grid. The second has equal left and right
    // edges, so its width would be 0.
    GridRect wide {100, 0, 122, 1}, backwards {5, 0, 5, 1};
    std::int32_t width = 0;
    EXPECT_EQ(raster->rh.RH_StartDraw(raster, nullptr, &wide, 0, &width), 0);
    EXPECT_EQ(raster->rh.RH_StartDraw(raster, nullptr, &backwards, 0, &width), 0);
    std::uint8_t *pixels = nullptr;
    // Lines are served only after a successful RH_StartDraw; the null last argument is accepted,
    // as the call on row 120 shows.
    EXPECT_EQ(raster->rh.RH_GetLine(raster, 0, &pixels, nullptr), 0); // no draw started
    GridRect all {0, 0, 121, 1};
    ASSERT_EQ(raster->rh.RH_StartDraw(raster, nullptr, &all, 0, &width), 1);
    EXPECT_EQ(raster->rh.RH_GetLine(raster, 121, &pixels, nullptr), 0);
    EXPECT_EQ(raster->rh.RH_GetLine(raster, -1, &pixels, nullptr), 0);
    EXPECT_EQ(raster->rh.RH_GetLine(raster, 120, &pixels, nullptr), 1);
    raster->rh.RH_EndDraw(raster);
    ge.close(&grid);
}

TEST_F(Elevation, DamagedFilesAreRefused)
{
    const QString dted =
        make(surface(121, 121, 110, 26, 30.0 / 3600, 30.0 / 3600, -32767), "good.dt0", "-of DTED -a_srs EPSG:4326");
    const QString dem =
        make(surface(121, 121, 110, 26, 30.0 / 3600, 30.0 / 3600, -32767), "good.dem", "-of USGSDEM -a_srs EPSG:4326");
    QFile f(dted);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The good DTED and DEM bytes are kept, so each damaged case changes a copy of them.
    const QByteArray goodDted = f.readAll();
    f.close();
    QFile d(dem);
    ASSERT_TRUE(d.open(QIODevice::ReadOnly));
    const QByteArray goodDem = d.readAll();
    d.close();
    // The lambda takes the bytes by value, so every case starts from the untouched file.
    auto with = [](QByteArray bytes, int at, const QByteArray &text) { return bytes.replace(at, text.size(), text); };
    const RawGrid tile = surface(20, 10, 100, 40, 0.01, 0.01, -9999);
    // A big-endian 30-arc-second tile and its header, whose bytes are reused by the tile cases.
    writeEhdr(folder.path("tile.dem"), folder.path("tile.hdr"), tile, true);
    QFile t(folder.path("tile.dem"));
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    const QByteArray tileData = t.readAll();
    t.close();
    QFile th(folder.path("tile.hdr"));
    ASSERT_TRUE(th.open(QIODevice::ReadOnly));
    const QByteArray tileHeader = th.readAll();
    th.close();

    const struct {
        const char *name;
        QByteArray data;
        QByteArray header; // for the 30-arc-second tiles; empty: none
    } cases[] = {
        {"empty.dt0", "", ""},
        {"headers-only.dt0", goodDted.left(80 + 648 + 2700), ""},
        {"one-byte-short.dt0", goodDted.chopped(1), ""},
        {"huge-counts.dt0", with(goodDted, 47, "99999999"), ""},
        {"negative-count.dt0", with(goodDted, 47, "-121"), ""},
        {"zero-interval.dt0", with(goodDted, 20, "0000"), ""},
        {"no-dsi.dt0", with(goodDted, 80, "XXX"), ""},
        {"a-record-only.dem", goodDem.left(1024), ""},
        {"cut-profile.dem", goodDem.left(1024 * 5 + 300), ""},
        {"absurd-columns.dem", with(goodDem, 858, "999999"), ""},
        {"zero-spacing.dem", with(goodDem, 816, "0.000000D+00"), ""},
        {"long-profile.dem", with(goodDem, 1024 + 12, "999999"), ""},
        {"infinite-elevations.dem", with(with(goodDem, 840, "  1.0D+308  "), 1024 + 72, "               -1.0D+308"),
         ""},
        {"short-data.dem", tileData.left(100), tileHeader},
        {"eight-bit.dem", tileData, QByteArray(tileHeader).replace("NBITS 16", "NBITS 8")},
        {"negative-columns.dem", tileData, QByteArray(tileHeader).replace("NCOLS 20", "NCOLS -20")},
        {"tall.dem", tileData, QByteArray(tileHeader).replace("NROWS 10", "NROWS 1000000")},
        {"no-header.dem", tileData, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.path(c.name);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.data);
        out.close();
        // The header for a 30-arc-second tile goes next to the data under the same base name; the
        // no-header case gets none.
        if (!c.header.isEmpty()) {
            QFile h(QString(path).replace(".dem", ".hdr"));
            ASSERT_TRUE(h.open(QIODevice::WriteOnly));
            h.write(c.header);
        }
        // The pointer starts non-null so the test shows that open clears it when no handler takes
        // the file.
        GridRecord *grid = reinterpret_cast<GridRecord *>(1);
        EXPECT_EQ(ge.open(u16(path).c_str(), 0, &grid), 1); // no handler takes it
        EXPECT_EQ(grid, nullptr);
        // Asked directly, every handler refuses it with a status.
        for (const char *module : {"hesquin.ghl", "larvesh.ghl", "ospreth.ghr"}) {
            // Each module is loaded on its own, bypassing the engine's choice, so that each
            // handler's own checks are tested.
            platform::Module handler(folder.path(module).toStdString());
            auto isFormat = handler.function<RH_IsFormatFn>("RH_IsFormat");
            auto openGrid = handler.function<GH_OpenFn>("GH_Open");
            auto closeGrid = handler.function<GH_GridFn>("GH_Close");
            ASSERT_TRUE(isFormat && openGrid && closeGrid);
            EXPECT_EQ(isFormat(path.toLocal8Bit().constData()), 0) << module;
            GridRecord record {};
            RasterRecord raster {};
            record.raster = &raster;
            // The record is zeroed, and the raster lives on the stack. GH_Close is called even
            // after a refused open.
            EXPECT_EQ(openGrid(&record, path.toLocal8Bit().constData(), 0), 0) << module;
            EXPECT_NE(raster.status, RASTER_OK) << module;
            closeGrid(&record);
        }
    }
}

// Headers whose sizes wrap, overflow a conversion or reach past the file
// are refused; the same header with sane sizes opens.
TEST_F(Elevation, HostileTileHeadersAreRefused)
{
    const RawGrid tile = surface(10, 2, 100, 40, 0.01, 0.01, -9999);
    // The header describes big-endian 16-bit data in BIL layout: 2 rows of 10 columns, matching
    // the tile.
    const QByteArray sane = "BYTEORDER M\nLAYOUT BIL\nNROWS 2\nNCOLS 10\nNBANDS 1\nNBITS 16\nULXMAP 100\n"
                            "ULYMAP 40\nXDIM 0.01\nYDIM 0.01\n";
    const struct {
        const char *name;
        QByteArray extra; // lines after the sane ones (a later key wins)
        bool opens;
    } cases[] = {
        {"sane", "", true},
        {"sane-skip", "SKIPBYTES 0\nTOTALROWBYTES 20\n", true},
        // 2^64 - 2^39 + 2^39 + 20 wraps to 20 bytes needed: row 0 would
        // be read 2^39 bytes before the data.
        {"wrapping-skip", "SKIPBYTES 18446743523953737728\nTOTALROWBYTES 549755813888\n", false},
        {"huge-skip", "SKIPBYTES 1e30\n", false},
        {"skip-past-the-file", "SKIPBYTES 41\n", false},
        {"fractional-skip", "SKIPBYTES 0.5\n", false},
        {"negative-skip", "SKIPBYTES -2\n", false},
        {"huge-rows", "TOTALROWBYTES 1e30\n", false},
        {"rows-past-the-file", "NROWS 200000\nTOTALROWBYTES 1000000000000\n", false},
        {"rows-beyond-any-map", "XDIM 1e308\n", false},
        {"header-larger-than-a-megabyte", QByteArray(1 << 20, '\n'), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString data = folder.path(QString(c.name) + ".bil");
        writeEhdr(data, folder.path(QString(c.name) + ".hdr"), tile, true);
        // The header from writeEhdr is replaced, so only the keys listed here count.
        writeAll(folder.path(QString(c.name) + ".hdr"), sane + c.extra);
        GridRecord *grid = nullptr;
        EXPECT_EQ(ge.open(u16(data).c_str(), 0, &grid), 1);
        EXPECT_EQ(grid != nullptr, c.opens);
        if (!grid)
            continue;
        ASSERT_EQ(ge.startRead(grid), 1);
        double v = 0;
        std::uint8_t none = 0;
        // The last cell is read to check the row stride and the big-endian decoding of the opened
        // cases.
        EXPECT_EQ(ge.value(grid, 9, 1, &v, &none), 1);
        EXPECT_EQ(v, tile.at(9, 1));
        ge.endRead(grid);
        ge.close(&grid);
    }
}

// The largest resident set since `resetPeakMemory`, in kB.
void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }
long peakMemory()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // "VmHWM:" is six characters; std::stol skips the blanks that follow and stops at " kB". The
    // function returns -1 if the line is absent.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// 2000 profiles of one value each, alternately at the south and the north
// end of 200,000 rows: a file of some 100 KB that spans 400 million cells.
// Only the values it holds are kept.
TEST_F(Elevation, DemProfilesFarApartCostOnlyTheirData)
{
    // The header record is 1024 blank bytes, with fields placed at fixed offsets.
    QByteArray a(1024, ' ');
    const auto put = [&](int at, const QByteArray &text) { a.replace(at, text.size(), text); };
    put(156, "     0"), put(162, "     0"), put(528, "     3");
    // Per the test's description, the offsets from 816 hold the spacings of 30, 30 and 1, and the
    // offsets 852 and 858 hold 1 and 2000, the number of profiles.
    put(816, "0.300000D+02"), put(828, "0.300000D+02"), put(840, "0.100000D+01");
    put(852, "     1"), put(858, "  2000");
    QByteArray dem = a;
    for (int c = 0; c < 2000; ++c)
        dem += QString("1 %1 1 1 %2 %3 0 0 0 %4\n")
                   .arg(c + 1)
                   .arg(396000 + 30 * c)
                   .arg(c % 2 ? 199999 * 30 : 0)
                   .arg(c % 2 ? 7 : 5)
                   .toLatin1();
    ASSERT_LT(dem.size(), 100000);
    writeAll(folder.path("far-apart.dem"), dem);

    // The peak is measured only across open, where the profiles are loaded.
    resetPeakMemory();
    const long before = peakMemory();
    GridRecord *grid = open(folder.path("far-apart.dem"));
    const long used = peakMemory() - before;
    ASSERT_NE(grid, nullptr);
    // The limit is 64 MiB, in kB, far below what 400 million cells would take if stored in full.
    EXPECT_LT(used, 64 * 1024) << "kB";
    std::int32_t w = 0, h = 0;
    ge.dimensions(grid, &w, &h);
    // 199999 * 30 / 30 + 1 = 200000 rows, one per post from the south profile to the north one.
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(2000, 200000));
    double lo = 0, hi = 0;
    ge.minMax(grid, &lo, &hi);
    EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(5.0, 7.0));
    ASSERT_EQ(ge.startRead(grid), 1);
    const struct {
        int column, row;
        double value;
        bool none;
    } cells[] = {{0, 199999, 5, false}, {1, 0, 7, false}, {0, 0, 0, true}, {1, 199999, 0, true}, {2, 100000, 0, true}};
    for (const auto &c : cells) {
        double v = 0;
        std::uint8_t none = 0;
        ASSERT_EQ(ge.value(grid, c.column, c.row, &v, &none), 1);
        EXPECT_EQ(bool(none), c.none) << c.column << "," << c.row;
        if (!c.none) {
            EXPECT_EQ(v, c.value) << c.column << "," << c.row;
        }
    }
    ge.endRead(grid);
    ge.close(&grid);
}

// Every file a reader opens must be a regular file within the reader's
// limit: a pipe is not waited for, a device not read, a folder refused.
TEST_F(Elevation, OnlyRegularFilesAreRead)
{
    const RawGrid sample = surface(121, 121, 110, 26, 30.0 / 3600, 30.0 / 3600, -32767);
    const RawGrid tile = surface(20, 10, 100, 40, 0.01, 0.01, -9999);
    writeEhdr(folder.path("good.bil"), folder.path("good.hdr"), tile, true);
    // The good bytes of each kind of file, by extension.
    const QMap<QString, QByteArray> good = {
        {"dt0", readAll(make(sample, "good.dt0", "-of DTED -a_srs EPSG:4326"))},
        {"dem", readAll(make(sample, "good.dem", "-of USGSDEM -a_srs EPSG:4326"))},
        {"bil", readAll(folder.path("good.bil"))},
        {"hdr", readAll(folder.path("good.hdr"))},
    };

    const struct {
        const char *what;
        const char *file; // the file changed
        const char *grid; // the grid opened
        StandIn kind;
        bool opens;
        qint64 size;
    } cases[] = {
        {"DTED pipe", "a.dt0", "a.dt0", StandIn::Pipe, false, 0},
        {"DTED device", "b.dt0", "b.dt0", StandIn::Device, false, 0},
        {"DTED folder", "c.dt0", "c.dt0", StandIn::Folder, false, 0},
        {"DTED past 256 MiB", "d.dt0", "d.dt0", StandIn::Large, false, (qint64(256) << 20) + 1},
        {"DEM pipe", "a.dem", "a.dem", StandIn::Pipe, false, 0},
        {"DEM device", "b.dem", "b.dem", StandIn::Device, false, 0},
        {"DEM past 64 MiB", "c.dem", "c.dem", StandIn::Large, false, (qint64(64) << 20) + 1},
        {"tile pipe", "a.bil", "a.bil", StandIn::Pipe, false, 0},
        {"tile past 4 GiB", "b.bil", "b.bil", StandIn::Large, false, (qint64(4) << 30) + 1},
        {"tile header pipe", "c.hdr", "c.bil", StandIn::Pipe, false, 0},
        {"tile header device", "d.hdr", "d.bil", StandIn::Device, false, 0},
        {"tile header folder", "e.hdr", "e.bil", StandIn::Folder, false, 0},
        {"hillshade pipe", "f.mih", "f.dt0", StandIn::Pipe, true, 0},
        {"hillshade device", "g.mih", "g.dt0", StandIn::Device, true, 0},
        {"colour file pipe", "hesquin.clr", "h.dt0", StandIn::Pipe, true, 0},
        {"colour file device", "hesquin.clr", "i.dt0", StandIn::Device, true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString grid = folder.path(c.grid), changed = folder.path(c.file);
        const QString extension = grid.section('.', -1);
        // A bil grid also needs its good header under the same base name.
        writeAll(grid, good[extension]);
        if (extension == "bil")
            writeAll(grid.section('.', 0, -2) + ".hdr", good["hdr"]);
        // Hillshade and colour files have no entry in the map, so they get empty bytes.
        placeStandIn(changed, c.kind, good.value(changed.section('.', -1)), c.size);
        GridRecord *record = nullptr;
        EXPECT_EQ(ge.open(u16(grid).c_str(), 0, &record), 1);
        EXPECT_EQ(record != nullptr, c.opens);
        if (record) {
            std::int32_t flag = 1;
            // Every grid that opens, including those whose hillshade was spoiled, must report that
            // no hillshade is stored.
            auto contains = folder.fn<int (*)(GridRecord *, std::int32_t *)>("GE_ContainHillshade");
            EXPECT_EQ(contains(record, &flag), 1);
            EXPECT_EQ(flag, 0);
            ge.close(&record);
        }
        // The colour file is shared by every DTED grid in the folder, so it is removed to keep it
        // from reaching later cases.
        if (QString(c.file) == "hesquin.clr")
            QFile::remove(changed);
    }
}

} // namespace
