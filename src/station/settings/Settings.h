#pragma once
// The station's memory between runs: fourteen whole numbers in Setting.ini
// beside the program, UTF-16LE with a byte-order mark, one "Key=value" line
// each under "[Setting]". Lines are bound to fields by their order, not by
// their keys.

#include <QString>
#include <QStringList>

#include <array>
#include <climits>

struct Settings {
    enum Field {
        Language,
        Com,
        Baud,
        ReplaySpeed,
        TelemetryRate,
        RCRate,
        InstSetting,
        MixControl,
        Lat,
        Lon,
        Alti,
        LineSpacing,
        DisBuffer,
        SoundON,
        FIELDS
    };
    static constexpr const char *KEYS[FIELDS] = {
        "Language",   "Com", "Baud", "ReplaySpeed", "TelemetryRate", "RCRate",    "InstSetting",
        "MixControl", "Lat", "Lon",  "Alti",        "LineSpacing",   "DisBuffer", "SoundON"};
    static constexpr const char *FILE_NAME = "Setting.ini";

    std::array<int, FIELDS> values {1, 0, 0, 8, 0, 8, 2, 0, 25, 110, 200, 200, 200, 0};

    // What each field may hold; a value read outside it is taken as the
    // field's default. A list's position may be negative (no selection);
    // Language, Baud and SoundON mean something whatever they hold.
    struct Range {
        int lowest, highest;
    };
    // clang-format off
    static constexpr Range RANGES[FIELDS] = {
        {INT_MIN, INT_MAX}, // Language: 1 or more English, else Chinese
        {INT_MIN, 1023}, // Com: the port number less one, COM1 to COM1024
        {INT_MIN, INT_MAX}, // Baud: 0 is 19200, anything else 115200
        {INT_MIN, 11}, // ReplaySpeed: 1 ms to 2048 ms
        {INT_MIN, 9}, // TelemetryRate: 1 Hz to 10 Hz
        {INT_MIN, 8}, // RCRate: 10 Hz to 50 Hz
        {INT_MIN, 3}, // InstSetting: four directions
        {INT_MIN, 3}, // MixControl: four modes
        {-90, 90}, // Lat
        {-180, 180}, // Lon
        {-500, 15000}, // Alti, as the map tools limit it
        {1, 15000}, // LineSpacing
        {1, 15000}, // DisBuffer
        {INT_MIN, INT_MAX}, // SoundON: 1 on, anything else off
    };
    // clang-format on

    int &operator[](Field f) { return values[f]; }
    int operator[](Field f) const { return values[f]; }
};

// Reads the file into the record; a missing file leaves it as it is. Only a
// regular file is read, and only its beginning, where the fourteen lines
// are: a FIFO or a device named Setting.ini neither holds up the start nor
// fills the memory. Returns what was wrong (also told on stderr): a file
// that could not be read, values out of their range. The other fields are
// read all the same.
QStringList LoadSettings(Settings &settings, const QString &path = QString::fromLatin1(Settings::FILE_NAME));
// What LoadSettings makes of the file's bytes (its byte-order mark first).
QStringList parseSettings(const QByteArray &bytes, Settings &settings);
// The file's bytes for the record, as SaveSettings writes them.
QByteArray settingsBytes(const Settings &settings);
// Writes the record. The old file is replaced only once the new one is
// completely written, so a crash or a full disk never loses the settings.
// False when the file could not be written.
bool SaveSettings(const Settings &settings, const QString &path = QString::fromLatin1(Settings::FILE_NAME));
// A whole number as "%d" reads it from text: leading blanks, a sign, digits,
// up to the first other character; 0 when there are no digits.
int readWholeNumber(const QString &text);
