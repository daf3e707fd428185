#pragma once
// The configuration pages' command rows as data: which fields or list a
// button reads, the range of each field, and the bytes the row puts on the
// link. The pages read their controls; everything else is here.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace params {

// How a Set row's clamped values become the bytes after its command code.
enum class Encoding {
    Speed, // km/h in the field, whole metres per second (rounded) on the link
    Byte,  // one byte a field, left to right
    Word,  // two bytes, high byte first
};

// A Param1 row: a label whose caption names the command, one or three edits
// and a Set button.
struct SetRow {
    int button;
    int label;
    std::array<int, 3> edits; // left to right; only the first `fields` count
    int fields;
    int minimum, maximum;
    std::uint8_t code;
    Encoding encoding;
};

// A Param2 row that sends what a list shows: the selected entry's position
// turned into the byte after the code.
enum class ListByte {
    PositionPlusOne, // telemetry rate: 1 to 10 Hz
    RcRate,          // 10 to 50 Hz in steps of 5
    Position,        // installation direction
    Mixing,          // bit 7 and bit 0 from bits 1 and 0 of the position
};

struct ListRow {
    int button;
    int list;
    std::uint8_t code;
    ListByte byte;
    int confirmText; // asked first, yes or no; 0 when the row just sends
};

// A row with fixed bytes.
struct FixedRow {
    int page;
    int button;
    std::array<std::uint8_t, 2> bytes;
    int count;
    int nameControl; // its text follows the button's caption in the name; 0 for none
    int confirmText;
};

std::span<const SetRow> setRows();
std::span<const ListRow> listRows();
std::span<const FixedRow> fixedRows();
const SetRow *findSetRow(int button);
const ListRow *findListRow(int button);
const FixedRow *findFixedRow(int page, int button);

// The command of a Set row from its values (already clamped), left to right.
std::vector<int> encodeSetRow(const SetRow &row, const std::array<int, 3> &values);
// What the link carries of a field's clamped value, in the field's unit and
// as a read of the row shows it: the target speed goes in whole metres per
// second, so 85 km/h is sent as 24 m/s and shows as "86.4"; the other rows
// carry their value as it is.
std::string carriedText(const SetRow &row, int value);
// The byte a list row sends for a position (0 and up).
int listByte(ListByte kind, int position);

// The servo reversal boxes in the order their bytes go on the link:
// aileron, elevator, throttle, rudder, parachute, camera.
extern const std::array<int, 6> SERVO_BOXES;
// The servo reversal command: 16 for a reversed servo, 1 for a normal one.
std::vector<int> servoReverseCommand(const std::array<bool, 6> &reversed);

} // namespace params
