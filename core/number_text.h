#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varirid {

// The number texts of the input boxes. None of these depends on the C library's locale;
// the decimal separator (UTF-8, as the user's regional settings give it) is passed in.
// Whole numbers are written with std::to_string, which has no grouping.

// Leading spaces, then either an optional sign and decimal digits in the 32-bit signed
// range, or "$", "x", "X", "0x" or "0X" and up to 32 bits of hexadecimal digits, read as
// two's complement. The form must reach the end of the text. Anything else: nullopt.
std::optional<int32_t> parseWholeNumber(std::string_view text);

// Leading spaces, optional sign, digits, optionally the separator and digits, optionally
// "E"/"e" with an optional sign and digits, trailing spaces. Correctly rounded; a value
// too large for a double gives nullopt, one too small for it gives a signed zero.
std::optional<double> parseDecimal(std::string_view text, std::string_view separator);

// 15 significant digits without trailing zeros; plain notation when the rounded magnitude
// lies in [1E-4, 1E15), else "d,dddE-x" style. Zero is "0".
std::string generalText(double value, std::string_view separator);

}  // namespace varirid
