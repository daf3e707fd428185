#pragma once
// Distances for the operator, in metres, with as many decimals as their size
// makes worth reading: a ruler across a province is not told to the
// micrometre, nor the scale bar at world scale to the tenth of a millimetre,
// so neither runs into what stands beside it.

#include <QString>

// 3 decimals under a metre, 2 under ten, 1 under a hundred, none above.
int distanceDecimals(double metres);
// The table's own format (say "Distance is %.7f m") with the precision of
// its first "%.Nf" set by distanceDecimals, formatted with `metres`.
QString formatDistance(const QString &format, double metres);
