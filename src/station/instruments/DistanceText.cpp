/*
 * Chooses a decimal count from a distance's size and writes it into a format's first fixed-point
 * precision before formatting the distance.
 */
#include "DistanceText.h"

#include "text/LanguageTable.h"

#include <QRegularExpression>

#include <cmath>

int distanceDecimals(double metres)
{
    const double size = std::abs(metres);
    if (!std::isfinite(size) || size >= 100)
        return 0;
    return size >= 10 ? 1 : size >= 1 ? 2 : 3;
}

QString formatDistance(const QString &format, double metres)
{
    static const QRegularExpression precision(QStringLiteral("%\\.\\d+f"));
    QString adjusted = format;
    const QRegularExpressionMatch m = precision.match(adjusted);
    // A format without "%.Nf" is left as given; "%.4fm" with 0.5 becomes "%.3fm".
    if (m.hasMatch())
        adjusted.replace(m.capturedStart(), m.capturedLength(), QStringLiteral("%.%1f").arg(distanceDecimals(metres)));
    return formatText(adjusted, metres);
}
