#pragma once
// Small helpers the instrument drawings share: rectangles given by their
// edges, and the operator's numbered texts used as formats.

#include "text/LanguageTable.h"

#include <QRect>
#include <QString>

namespace instruments {

// {left, top, right, bottom}, right and bottom exclusive.
inline QRect ltrb(int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); }

inline QString text(int n) { return LanguageTable::instance().text(n); }
inline QString formatted(int n, double value) { return QString::asprintf(text(n).toUtf8().constData(), value); }
inline QString formatted(int n, int value) { return QString::asprintf(text(n).toUtf8().constData(), value); }

} // namespace instruments
