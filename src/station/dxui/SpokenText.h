#pragma once
// What a painted surface shows, said in words: an invisible, click-through
// label over the place where the text is drawn, so that screen readers and
// automation read the readouts, warnings and status line that only exist as
// pixels. Each is found on its surface by its key (its objectName).

#include <QAccessible>
#include <QWidget>

class SpokenText : public QWidget {
    Q_OBJECT
public:
    // How the text is announced when it changes.
    enum Kind {
        READOUT, // a value that moves all the time: read when asked
        STATUS,  // the operator's status line: every new message is announced
        ALARM,   // a warning: announced when it appears
    };

    SpokenText(QWidget *surface, const QString &key, Kind kind);

    // The text on `surface` under `key`, made over `place` the first time.
    static SpokenText *on(QWidget *surface, const QString &key, const QRect &place, Kind kind = READOUT);

    // Says `text` from now on; a change is told to assistive tools.
    void say(const QString &text);
    const QString &text() const { return text_; }
    Kind kind() const { return kind_; }

    // A flag the surface shows by colour (a mode box): -1 none, else off/on.
    void setFlag(int flag);
    int flag() const { return flag_; }

    QAccessible::Role role() const;

private:
    Kind kind_;
    QString text_;
    int flag_ = -1;
};
