#pragma once
// The operator's texts by number (ID_STRING_n) in the language in force, and
// the three status formats of the uplink. Texts are read at the moment of
// use, so everything follows a language switch.

#include <QString>

#include <array>
#include <functional>
#include <string>

// Texts of the tables the station names where it uses them.
enum TableText : int {
    TEXT_QUEUE_FULL = 76, // "Command buffer is full!Command<%s>has not been sent."
};

// Texts the station added to the tables after ID_STRING_96.
enum StationText : int {
    TEXT_LINK_LOST = 97,
    TEXT_NO_LINK = 98,
    TEXT_LINK_FIGURES = 99, // the station's frame rate and the share of whole frames
    TEXT_CLOSE_CONNECTED = 100,
    TEXT_PORT_LOST = 101,
    TEXT_HIDE = 102,
    TEXT_ROUTE_LINES_SKIPPED = 103,
    TEXT_NOT_A_POSITION = 104,
    TEXT_NO_ENTRY_CHOSEN = 105,
    // What assistive tools call things the screen shows without words.
    TEXT_HEADING_READOUT = 106, // the flight display's heading box
    TEXT_WAYPOINT_LIST_NAME = 107,
    TEXT_REPLAY_PROGRESS_NAME = 108,
    TEXT_PORT_NAME = 109,
    TEXT_BAUD_NAME = 110,
    TEXT_REPLAY_INTERVAL_NAME = 111,
    // A route download that ended without the route, and one refused.
    TEXT_DOWNLOAD_GAVE_UP = 112, // the point it waited for
    TEXT_DOWNLOAD_NO_SIZE = 113,
    TEXT_DOWNLOAD_RUNNING = 114,
    // How long ago the status line's message came, once it is old.
    TEXT_AGE_SECONDS = 115,
    TEXT_AGE_MINUTES = 116,
    TEXT_ROUTE_WAYPOINTS_LEFT_OUT = 117, // a route file with more waypoints than the route holds
};

class LanguageTable {
public:
    static constexpr int SLOTS = 128;
    enum StatusFormat { FORMAT_SUCCESS = 0, FORMAT_FAILED = 1, FORMAT_SENDING = 2 };

    static constexpr int ENGLISH = 166;
    static constexpr int CHINESE = 167;
    // Captions a control of one of the six windows a table names (0 main
    // window, 1..5 the tool panel's pages in order); control 0 is the main
    // window's title.
    using Captioner = std::function<void(int window, int controlId, const QString &caption)>;

    LanguageTable();

    // ID_STRING_k: the string the k-th ID_STRING_ line of the loaded table
    // named; empty when there is none.
    QString text(int k) const;
    // Puts a string in slot n and makes position n name it.
    void setText(int n, const QString &text);
    void clear();

    // Walks a table in its stored form (UTF-16 units: a byte-order mark,
    // lines ending CR LF, a mark again after every "Table" line), filling
    // the positions from `start` and captioning through `caption`.
    void load(const std::u16string &units, int start, const Captioner &caption);
    // Loads one of the program's two tables; false when there is no such table.
    bool LoadLanguageTable(int start, int name, const Captioner &caption);
    // The stored form of table 166 or 167; empty for any other name.
    static std::u16string resource(int name);

    // The success, failure and sending formats: built-in English until a
    // table is loaded, then copies of ID_STRING_0..2 cut to 127 characters.
    QString statusFormat(StatusFormat which) const { return formats_[which]; }
    void refreshStatusFormats();
    // Moves on every change of the texts, so that what drew them can tell
    // it must draw again.
    int generation() const { return generation_; }

    // The one table of the process.
    static LanguageTable &instance();

private:
    std::array<QString, SLOTS> strings_;
    std::array<int, SLOTS> index_ {};
    std::array<QString, 3> formats_;
    int generation_ = 0;
};

// printf-style formatting of an operator text, for its %s, %d and %f
// placeholders (a number alone for a format with one %f). The result is cut to 511 characters.
QString formatText(const QString &format, const QString &s);
QString formatText(const QString &format, const QString &s, int d);
QString formatText(const QString &format, double v);
