#pragma once
// How the grid engine finds its grid handlers: the plug-ins in its own
// folder whose extension is ".gh" and a letter, tried in order of that
// letter, and how it binds a handler's functions by name into a grid's
// records.

#include "GridRecords.h"
#include "platform/Module.h"

#include <string>
#include <vector>

namespace quarnid {

// The engine module's own folder, with its trailing slash.
std::string engineFolder();
// The handler files of a folder, ".gha" first and ".ghz" last; within one
// letter, as the file system lists them.
std::vector<std::string> handlerFiles(const std::string &folder);
// A grid file name the caller gave, made absolute against the caller's own
// directory before the search moves away from it.
std::string gridPath(const char16_t *fileName);
// The handler for a file: the first module that identifies itself as
// version 2 and says the file is in its format; null when none does. The
// caller owns it.
platform::Module *findHandler(const std::string &path);
// Binds the module's functions into the records; false (and nothing bound)
// when it lacks one the engine cannot do without.
bool bind(GridRecord *grid, platform::Module *module);
platform::Module *moduleOf(GridRecord *grid);
// Whether a module can write grids of the type; fills `info` when it can,
// with the module's file name in 16-bit text.
bool writeHandlerTest(const std::string &path, int gridType, HandlerInfo *info);
std::string fileNameOnly(const std::string &path);

} // namespace quarnid
