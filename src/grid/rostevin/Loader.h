#pragma once
// The image file library loader as the handler binds it: loaded once from
// the handler's own folder, for the life of the process.

#include "IffRecords.h"

struct LoaderBinding {
    HifflIdentifyFn HifflIdentify = nullptr;
    HifflRecordFn HifflLoadIffLib = nullptr;
    HifflRecordFn HifflUnloadIffLib = nullptr;
    HifflOpenFn HifflOpen = nullptr;
    HifflRecordFn HifflClose = nullptr;
    HifflControlFn HifflControl = nullptr;
    HifflSeekFn HifflSeek = nullptr;
    HifflReadFn HifflRead = nullptr;
};

// The binding, made on first use; null when the loader or one of its eight
// functions is missing (and then it is tried again next time).
const LoaderBinding *loader();
