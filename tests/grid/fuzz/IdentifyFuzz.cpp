// Fuzzing identification: the input is the file, given to the loader as a
// memory file; the name found must be one of the six libraries or none.
//
// scripts/fuzz.sh builds it with libFuzzer; the tests replay its corpus.
#include "IffRecords.h"
#include "calvrex/Identify.h"

#include <cstdlib>
#include <cstring>

extern "C" int HifflIdentify(const void *, std::int32_t, const char **);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    MemoryFile memory {0, 0, std::uint32_t(size), const_cast<std::uint8_t *>(data)};
    IffIo io {};
    io.memory = &memory;
    const char *library = "unset";
    const int result = HifflIdentify(&io, 0, &library);
    if (result == IFF_SHORT_HEAD ? size >= IFF_IDENTIFY_BYTES || library
                                 : result != IFF_OK || size < IFF_IDENTIFY_BYTES)
        std::abort();
    static const char *const KNOWN[] = {"ardwell.so",  "cressop.so", "umbrast.so",
                                        "halvorne.so", "ostrey.so",  "wendimar.so"};
    bool known = !library;
    for (const char *k : KNOWN)
        known = known || (library && std::strcmp(library, k) == 0);
    if (!known || (size >= IFF_IDENTIFY_BYTES && library != formatLibraryFor(data)))
        std::abort();
    return 0;
}
