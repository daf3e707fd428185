#pragma once
// The station's memory between runs: fourteen whole numbers in Setting.ini
// beside the program, UTF-16LE with a byte-order mark, one "Key=value" line
// each under "[Setting]". Lines are bound to fields by their order, not by
// their keys.

#include <QString>

#include <array>

struct Settings {
    enum Field {
        Language, Com, Baud, ReplaySpeed, TelemetryRate, RCRate, InstSetting, MixControl,
        Lat, Lon, Alti, LineSpacing, DisBuffer, SoundON, FIELDS
    };
    static constexpr const char *KEYS[FIELDS] = {"Language", "Com", "Baud", "ReplaySpeed", "TelemetryRate",
                                                 "RCRate", "InstSetting", "MixControl", "Lat", "Lon", "Alti",
                                                 "LineSpacing", "DisBuffer", "SoundON"};
    static constexpr const char *FILE_NAME = "Setting.ini";

    std::array<int, FIELDS> values {1, 0, 0, 8, 0, 8, 2, 0, 25, 110, 200, 200, 200, 0};

    int &operator[](Field f) { return values[f]; }
    int operator[](Field f) const { return values[f]; }
};

// Reads the file into the record; a missing file leaves it as it is.
void LoadSettings(Settings &settings, const QString &path = QString::fromLatin1(Settings::FILE_NAME));
// Writes the record. The old file is replaced only once the new one is
// completely written, so a crash or a full disk never loses the settings.
// False when the file could not be written.
bool SaveSettings(const Settings &settings, const QString &path = QString::fromLatin1(Settings::FILE_NAME));
// A whole number as "%d" reads it from text: leading blanks, a sign, digits,
// up to the first other character; 0 when there are no digits.
int readWholeNumber(const QString &text);
