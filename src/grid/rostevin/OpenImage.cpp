// Opening the image through the loader for reading, with packed lines.
#include "rostevin/RostevinState.h"

int openImage(RostevinState &st)
{
    const LoaderBinding *f = loader();
    if (!f)
        return STATUS_LOADER;
    // Any image still open is closed first, so the same record is reopened rather than opened
    // twice.
    closeImage(st);
    if (f->HifflOpen(&st.iff, st.fileName.c_str(), IFF_READ) != IFF_OK)
        return STATUS_OPEN_FAILED;
    st.imageOpen = true;
    // A refused line layout closes the image again and reports a loader failure.
    if (f->HifflControl(&st.iff, IFF_LINE_LAYOUT, 0, 0, nullptr) != IFF_OK) {
        closeImage(st);
        return STATUS_LOADER;
    }
    return STATUS_OK;
}

void closeImage(RostevinState &st)
{
    const LoaderBinding *f = loader();
    if (st.imageOpen && f)
        f->HifflClose(&st.iff);
    st.imageOpen = false;
}
