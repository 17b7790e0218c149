#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/view.h"

namespace varirid {

// Fixed-point text with the given number of decimals, correctly rounded, a leading "-"
// for a negative value, no grouping, and the given decimal separator. Independent of
// the C library's locale.
std::string fixedText(double value, int decimals, std::string_view separator);

// "%.6f - %.6f / %.6f - %.6f, Zeit für Zeichnen %f" (two decimals for the last) with
// Links - Rechts / Unten - Oben: Unten before Oben, the reverse of the bounds' own order.
std::string resultText(const Bounds& bounds, double dauer, std::string_view separator);

// "x: %.3f, y: %.3f (%d/%d)"
std::string clickText(double x, double y, int32_t X, int32_t Y, std::string_view separator);

// "Berechnung dauerte %.2f Sekunden"
std::string timingText(double seconds, std::string_view separator);

}  // namespace varirid
