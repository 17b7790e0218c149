/*
 * Turns numbers into the status line's German texts. Each text function joins literals with pieces
 * from fixedText, which converts with std::to_chars and puts in the caller's separator.
 */
#include "core/status_text.h"

#include <charconv>

namespace varirid {

std::string fixedText(double value, int decimals, std::string_view separator) {
    // The longest finite double at six decimals takes 1 + 309 + 1 + 6 = 317 characters, so the 2,
    // 3 and 6 decimals used here fit; above 89 decimals it could run out.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text;
    text.reserve(static_cast<std::size_t>(result.ptr - buffer) + separator.size());
    for (const char* c = buffer; c != result.ptr; ++c) {
        // Appended to a second string, since a UTF-8 separator may be longer than one byte.
        if (*c == '.') {
            text += separator;
        } else {
            text += *c;
        }
    }
    return text;
}

std::string resultText(const Bounds& bounds, double dauer, std::string_view separator) {
    return fixedText(bounds.Links, 6, separator) + " - " + fixedText(bounds.Rechts, 6, separator) + " / " +
           fixedText(bounds.Unten, 6, separator) + " - " + fixedText(bounds.Oben, 6, separator) +
           ", Zeit für Zeichnen " + fixedText(dauer, 2, separator);
}

std::string clickText(double x, double y, int32_t X, int32_t Y, std::string_view separator) {
    return "x: " + fixedText(x, 3, separator) + ", y: " + fixedText(y, 3, separator) + " (" +
           std::to_string(X) + "/" + std::to_string(Y) + ")";
}

std::string timingText(double seconds, std::string_view separator) {
    return "Berechnung dauerte " + fixedText(seconds, 2, separator) + " Sekunden";
}

}  // namespace varirid
