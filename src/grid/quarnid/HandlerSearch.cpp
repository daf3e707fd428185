/*
 * Finds and binds grid handler modules, which are shared objects in the engine's own folder whose
 * names end in ".gh" plus a letter. findHandler loads each candidate, keeps the first that reports
 * version HANDLER_VERSION and accepts the grid's path, and returns that module for the caller to
 * own. bind then stores it in the grid's RasterRecord and fills both function tables from its
 * exports. While searching, a DirectoryGuard makes the engine folder current and restores the
 * caller's directory. writeHandlerTest probes a module for one grid type's create function and
 * reports it as a HandlerInfo.
 */
#include "HandlerSearch.h"

#include "GridText.h"

#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <cstring>

using platform::Module;

namespace quarnid {

namespace {

// Makes the engine's folder current for a search and puts the caller's
// directory back afterwards.
class DirectoryGuard {
public:
    // The old directory is recorded only if getcwd succeeds; otherwise the destructor leaves the
    // current directory as it finds it.
    explicit DirectoryGuard(const std::string &folder)
    {
        char buffer[PATH_MAX];
        if (getcwd(buffer, sizeof buffer)) {
            previous_ = buffer;
            saved_ = true;
        }
        if (!folder.empty() && chdir(folder.c_str()) != 0) {
            // searched by full paths anyway
        }
    }
    ~DirectoryGuard()
    {
        if (saved_ && chdir(previous_.c_str()) != 0) {
            // nothing more can be done about it here
        }
    }

private:
    std::string previous_;
    bool saved_ = false;
};

} // namespace

// Passing this function's own address lets the platform locate the module the engine was loaded
// from. handlerFiles joins the result to entry names without adding a separator.
std::string engineFolder() { return platform::moduleFolder(reinterpret_cast<const void *>(&engineFolder)); }

// Files are grouped by the suffix's last letter from a to z, in directory order within each
// letter, so "y.gha" comes before "x.ghb". Only lowercase letters match, and a name that is just
// the suffix is skipped. An unopenable folder gives an empty list.
std::vector<std::string> handlerFiles(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return {};
    for (dirent *e; (e = readdir(dir));)
        names.emplace_back(e->d_name);
    closedir(dir);
    std::vector<std::string> files;
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        const std::string suffix = std::string(".gh") + letter;
        for (const std::string &name : names)
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                files.push_back(folder + name);
    }
    return files;
}

// A relative name is prefixed with the current directory, so it must be resolved before a
// DirectoryGuard changes that directory. Absolute and empty names are returned as converted, and
// so is a relative name if getcwd fails.
std::string gridPath(const char16_t *fileName)
{
    std::string path = gridtext::toUtf8(fileName);
    if (!path.empty() && path[0] != '/') {
        char buffer[PATH_MAX];
        if (getcwd(buffer, sizeof buffer))
            path = std::string(buffer) + "/" + path;
    }
    return path;
}

// Requires a grid whose raster has been set; the module is the one bind stored there.
Module *moduleOf(GridRecord *grid) { return static_cast<Module *>(grid->raster->module); }

// Each rejected module is deleted before the next is tried. The returned module is heap-allocated
// and belongs to the caller. The guard restores the directory on either return.
Module *findHandler(const std::string &path)
{
    const std::string folder = engineFolder();
    DirectoryGuard here(folder);
    for (const std::string &file : handlerFiles(folder)) {
        auto *module = new Module(file);
        if (module->isOpen()) {
            auto identify = module->function<RH_IdentifyFn>("RH_Identify");
            auto isFormat = module->function<RH_IsFormatFn>("RH_IsFormat");
            if (identify && isFormat) {
                HandlerInfo info {};
                if (identify(&info) && info.version == HANDLER_VERSION && isFormat(path.c_str()))
                    return module;
            }
        }
        delete module;
    }
    return nullptr;
}

template <typename Fn> void bindOne(const Module &m, Fn &slot, const char *name) { slot = m.function<Fn>(name); }

// The module is recorded before binding. RH_Open, RH_Close and the write and hillshade functions
// are optional, and a grid needs at least one cell reader. On rejection both tables and the module
// pointer are cleared, but the module itself is not deleted here.
bool bind(GridRecord *grid, Module *module)
{
    RasterRecord *raster = grid->raster;
    raster->module = module;
    RasterBinding &rh = raster->rh;
    GridBinding &gh = grid->gh;
#define BIND_RH(name) bindOne(*module, rh.name, #name)
#define BIND_GH(name) bindOne(*module, gh.name, #name)
    BIND_RH(RH_Identify);
    BIND_RH(RH_IsFormat);
    BIND_RH(RH_Open);
    BIND_RH(RH_Close);
    BIND_RH(RH_StartDraw);
    BIND_RH(RH_EndDraw);
    BIND_RH(RH_GetLine);
    BIND_GH(GH_Open);
    BIND_GH(GH_Close);
    BIND_GH(GH_SetInflections);
    BIND_GH(GH_GetContinuousCellValue);
    BIND_GH(GH_SetNullColor);
    BIND_GH(GH_SetNullTransparent);
    BIND_GH(GH_GetClassifiedCellValue);
    BIND_GH(GH_StartRead);
    BIND_GH(GH_EndRead);
    BIND_GH(GH_CreateContinuousGrid);
    BIND_GH(GH_WriteContinuousCellValue);
    BIND_GH(GH_WriteNullCell);
    BIND_GH(GH_CloseContinuousGrid);
    BIND_GH(GH_CreateClassifiedGrid);
    BIND_GH(GH_WriteClassifiedCellValue);
    BIND_GH(GH_CloseClassifiedGrid);
    BIND_GH(GH_OpenToAddHillshade);
    BIND_GH(GH_CloseForHillshade);
    BIND_GH(GH_SetHillshade);
    BIND_GH(GH_ContainHillshade);
    BIND_GH(GH_DisplayHillshade);
    BIND_GH(GH_SetNameOfOptionalHillshadeFile);
    BIND_GH(GH_GetNameOfHillshadeFile);
#undef BIND_RH
#undef BIND_GH
    const bool accepted = rh.RH_Identify && rh.RH_IsFormat && rh.RH_StartDraw && rh.RH_EndDraw && rh.RH_GetLine &&
                          gh.GH_Open && gh.GH_Close && gh.GH_StartRead && gh.GH_EndRead && gh.GH_SetInflections &&
                          gh.GH_SetNullColor && gh.GH_SetNullTransparent &&
                          (gh.GH_GetContinuousCellValue || gh.GH_GetClassifiedCellValue);
    if (!accepted) {
        raster->module = nullptr;
        rh = RasterBinding {};
        gh = GridBinding {};
    }
    return accepted;
}

// The module is loaded only for the test and unloaded when the function returns. Grid types other
// than continuous and classified always fail.
bool writeHandlerTest(const std::string &path, int gridType, HandlerInfo *info)
{
    Module module(path);
    if (!module.isOpen() || !module.symbol("RH_Identify"))
        return false;
    if (!(gridType == GRID_CONTINUOUS && module.symbol("GH_CreateContinuousGrid")) &&
        !(gridType == GRID_CLASSIFIED && module.symbol("GH_CreateClassifiedGrid")))
        return false;
    HandlerInfo scratch {};
    // With no caller record, a local scratch record takes the output, so the same checks run
    // either way.
    HandlerInfo &out = info ? *info : scratch;
    out = HandlerInfo {};
    if (!module.function<RH_IdentifyFn>("RH_Identify")(&out) || out.version != HANDLER_VERSION)
        return false;
    // When the path has no '/', find_last_of gives npos, and npos + 1 wraps to 0, so the whole
    // path is kept.
    const std::string file = path.substr(path.find_last_of('/') + 1);
    std::memset(out.name, 0, sizeof out.name);
    // The handler's 8-bit name is replaced by the module's file name in 16-bit text. The 512-byte
    // field holds 256 units, so at most 255 are copied before the terminator.
    gridtext::copy16(reinterpret_cast<char16_t *>(out.name), gridtext::toUtf16(file.c_str()),
                     sizeof out.name / sizeof(char16_t));
    return true;
}

// Uses the same npos wrap as writeHandlerTest, so a path without '/' comes back whole.
std::string fileNameOnly(const std::string &path) { return path.substr(path.find_last_of('/') + 1); }

} // namespace quarnid
