/*
 * Binds the image file library loader once for the process. The shared library beside this
 * handler's own module is opened, and its eight entry points are looked up into one static record
 * that later calls reuse.
 */
#include "rostevin/Loader.h"

#include "platform/Module.h"

namespace {

struct Bound {
    platform::Module module;
    LoaderBinding functions;
    bool complete = false;
};

Bound &bound()
{
    static Bound b; // released when the process ends
    return b;
}

} // namespace

const LoaderBinding *loader()
{
    Bound &b = bound();
    if (b.complete)
        return &b.functions;
    const std::string path = platform::moduleFolder(reinterpret_cast<const void *>(&loader)) + "calvrex.so";
    if (!b.module.open(path))
        return nullptr;
    LoaderBinding &f = b.functions;
    f.HifflIdentify = b.module.function<HifflIdentifyFn>("HifflIdentify");
    f.HifflLoadIffLib = b.module.function<HifflRecordFn>("HifflLoadIffLib");
    f.HifflUnloadIffLib = b.module.function<HifflRecordFn>("HifflUnloadIffLib");
    f.HifflOpen = b.module.function<HifflOpenFn>("HifflOpen");
    f.HifflClose = b.module.function<HifflRecordFn>("HifflClose");
    f.HifflControl = b.module.function<HifflControlFn>("HifflControl");
    f.HifflSeek = b.module.function<HifflSeekFn>("HifflSeek");
    f.HifflRead = b.module.function<HifflReadFn>("HifflRead");
    // All eight must resolve. A partial binding is wiped and the module closed, so the next call
    // retries from scratch instead of handing out a record with null entries.
    b.complete = f.HifflIdentify && f.HifflLoadIffLib && f.HifflUnloadIffLib && f.HifflOpen && f.HifflClose &&
                 f.HifflControl && f.HifflSeek && f.HifflRead;
    if (!b.complete) {
        f = LoaderBinding {};
        b.module.close();
        return nullptr;
    }
    return &f;
}
