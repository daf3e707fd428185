#include "AckTable.h"

#include "CommandSender.h"

namespace {

// Route upload (0xC0, 0xC1) is completed by the route transfer itself.
constexpr AckEntry ACK_TABLE[] = {
    {0x82, PAGE_PARAM2, {1526}, 1},
    {0x83, PAGE_PARAM2, {1030}, 1},
    {0x84, PAGE_CONTROL, {1004}, 1},
    {0x86, PAGE_PARAM1, {1072}, 1},
    {0x87, PAGE_ROUTE, {1022}, 1},
    {0x88, PAGE_PARAM2, {1525}, 1},
    {0x90, PAGE_PARAM2, {1029}, 1},
    {0x91, PAGE_PARAM2, {1094}, 1},
    {0x92, PAGE_CONTROL, {1503}, 1},
    {0xA0, PAGE_CONTROL, {1002}, 1},
    {0xA2, PAGE_PARAM1, {1030}, 1},
    {0xB0, PAGE_PARAM1, {1042}, 1},
    {0xB1, PAGE_PARAM1, {1025}, 1},
    {0xB2, PAGE_PARAM1, {1027}, 1},
    {0xB3, PAGE_PARAM1, {1028}, 1},
    {0xB4, PAGE_CONTROL, {1008}, 1},
    {0xB5, PAGE_CONTROL, {1001}, 1},
    {0xB8, PAGE_CONTROL, {1009}, 1},
    {0xC2, PAGE_CONTROL, {1017}, 1},
    {0xD0, PAGE_PARAM2, {1045}, 1},
    {0xD1, PAGE_PARAM2, {1047}, 1},
    {0xD2, PAGE_CONTROL, {1086, 1085, 1084}, 3},
    {0xD3, PAGE_CONTROL, {1083, 1013}, 2},
    {0xD4, PAGE_CONTROL, {1087, 1018, 1088, 1010, 1030}, 5},
    {0xD5, PAGE_CONTROL, {1012}, 1},
    {0xD6, PAGE_CONTROL, {1011}, 1},
    {0xD6, PAGE_MAIN, {1082}, 1}, // the main window's hidden landing button
    {0xE0, PAGE_PARAM1, {1031}, 1},
    {0xE1, PAGE_PARAM1, {1032}, 1},
    {0xE2, PAGE_PARAM1, {1033}, 1},
    {0xE3, PAGE_PARAM1, {1034}, 1},
    {0xE4, PAGE_PARAM1, {1035}, 1},
    {0xE5, PAGE_PARAM1, {1044}, 1},
    {0xE6, PAGE_PARAM1, {1029}, 1},
    {0xE7, PAGE_PARAM1, {1036}, 1},
    // Take-off throttle, set with button 1086 of Param1: acknowledged like
    // its neighbours, or every confirmed setting would read as a failure.
    {0xE8, PAGE_PARAM1, {1086}, 1},
    {0xE9, PAGE_PARAM1, {1082}, 1},
};

} // namespace

bool markAcknowledgements(std::uint8_t code, SenderDirectory *controls)
{
    bool known = false;
    for (const AckEntry &entry : ACK_TABLE) {
        if (entry.code != code)
            continue;
        known = true;
        for (int i = 0; i < entry.count; ++i)
            markAcknowledged(controls, entry.page, entry.controls[i]);
    }
    return known;
}
