#pragma once
// Which controls an acknowledgement frame (0xFA) marks, by command code.

#include <cstdint>

class SenderDirectory;

struct AckEntry {
    std::uint8_t code;
    int page;
    int controls[5];
    int count;
};

// Sets the acknowledged flag of every control the code marks. Returns false
// when acknowledgements of that code mark nothing.
bool markAcknowledgements(std::uint8_t code, SenderDirectory *controls);
