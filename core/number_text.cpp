#include "core/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>

namespace varirid {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexDigitValue(char c) {
    if (isDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string_view skipSpaces(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

// The digits after a hexadecimal prefix. At least one is needed, so a bare "$", "x" or
// "0x" does not parse. Leading zeros are allowed: only the value is limited to 32 bits.
std::optional<int32_t> parseHexDigits(std::string_view digits) {
    if (digits.empty()) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (const char c : digits) {
        const int digit = hexDigitValue(c);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<uint64_t>(digit);
        if (value > 0xFFFFFFFFu) {
            return std::nullopt;
        }
    }
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

}  // namespace

// A sign in front of a hexadecimal number ("-$12C", "+0x1") does not parse: the prefix
// names a 32-bit pattern, and a sign on a pattern that may itself be negative would make
// "-$FFFFFFFF" mean 1.
std::optional<int32_t> parseWholeNumber(std::string_view text) {
    text = skipSpaces(text);
    if (text.empty()) {
        return std::nullopt;
    }
    if (text[0] == '$' || text[0] == 'x' || text[0] == 'X') {
        return parseHexDigits(text.substr(1));
    }
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        return parseHexDigits(text.substr(2));
    }

    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    const uint64_t limit = negative ? 2147483648u : 2147483647u;
    uint64_t magnitude = 0;
    for (const char c : text) {
        if (!isDigit(c)) {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
        if (magnitude > limit) {
            return std::nullopt;
        }
    }
    const auto value = static_cast<int64_t>(magnitude);
    return static_cast<int32_t>(negative ? -value : value);
}

// Texts without a mantissa digit do not parse: a lone separator (","), an exponent
// without mantissa ("E5", ",E5") and a sign alone. An exponent needs at least one digit
// ("2E" does not parse). Digits on one side of the separator suffice: ",5" and "5," parse.
// Hexadecimal has no place here: "0x10" does not parse.
//
// The digits are gathered into "0.<significant digits>E<exponent>" and converted by
// std::from_chars, which rounds correctly however many digits there are.
std::optional<double> parseDecimal(std::string_view text, std::string_view separator) {
    text = skipSpaces(text);
    if (text.empty()) {
        return std::nullopt;
    }
    std::size_t at = 0;
    bool negative = false;
    if (text[at] == '+' || text[at] == '-') {
        negative = text[at] == '-';
        ++at;
    }

    // value = 0.<significant> * 10^pointExponent
    std::string significant;
    int64_t pointExponent = 0;
    bool anyMantissaDigit = false;
    for (; at < text.size() && isDigit(text[at]); ++at) {
        anyMantissaDigit = true;
        if (significant.empty() && text[at] == '0') {
            continue;
        }
        significant += text[at];
        ++pointExponent;
    }
    if (!separator.empty() && text.substr(at).starts_with(separator)) {
        for (at += separator.size(); at < text.size() && isDigit(text[at]); ++at) {
            anyMantissaDigit = true;
            if (significant.empty() && text[at] == '0') {
                --pointExponent;
                continue;
            }
            significant += text[at];
        }
    }
    if (!anyMantissaDigit) {
        return std::nullopt;
    }

    int64_t exponent = 0;
    if (at < text.size() && (text[at] == 'E' || text[at] == 'e')) {
        ++at;
        bool negativeExponent = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            negativeExponent = text[at] == '-';
            ++at;
        }
        if (at == text.size() || !isDigit(text[at])) {
            return std::nullopt;
        }
        // Far beyond any double's range, so capping changes no result.
        constexpr int64_t cap = 1'000'000'000;
        for (; at < text.size() && isDigit(text[at]); ++at) {
            exponent = std::min(exponent * 10 + (text[at] - '0'), cap);
        }
        if (negativeExponent) {
            exponent = -exponent;
        }
    }
    if (!skipSpaces(text.substr(at)).empty()) {
        return std::nullopt;
    }

    const double zero = negative ? -0.0 : 0.0;
    if (significant.empty()) {
        return zero;
    }
    const int64_t totalExponent = pointExponent + exponent;
    std::string normalised = "0." + significant + "E" + std::to_string(totalExponent);
    double magnitude = 0.0;
    const auto read =
        std::from_chars(normalised.data(), normalised.data() + normalised.size(), magnitude);
    if (read.ec == std::errc::result_out_of_range) {
        // The mantissa lies in [0.1, 1), so the sign of the exponent tells overflow
        // from underflow.
        if (totalExponent > 0) {
            return std::nullopt;
        }
        return zero;
    }
    return negative ? -magnitude : magnitude;
}

// Rounding is that of std::to_chars: to nearest, ties to even, on the exact binary value.
// Infinities and NaN (which no box can produce) are written "INF", "-INF" and "NAN"; like
// the largest doubles, whose 15-digit rounding exceeds the double range, they do not
// parse back, so such a box keeps its value on "OK".
std::string generalText(double value, std::string_view separator) {
    if (std::isnan(value)) {
        return "NAN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-INF" : "INF";
    }
    if (value == 0.0) {
        return "0";
    }

    // "-d.dddddddddddddde+xx"
    char buffer[40];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value,
                                       std::chars_format::scientific, 14);
    std::string_view scientific(buffer, static_cast<std::size_t>(written.ptr - buffer));
    const bool negative = scientific.front() == '-';
    if (negative) {
        scientific.remove_prefix(1);
    }
    const std::size_t e = scientific.find('e');
    std::string digits(1, scientific[0]);
    digits.append(scientific.substr(2, e - 2));
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    std::string_view exponentText = scientific.substr(e + 1);
    if (exponentText.front() == '+') {
        exponentText.remove_prefix(1);
    }
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);

    std::string text = negative ? "-" : "";
    if (exponent >= -4 && exponent < 15) {
        if (exponent < 0) {
            text += '0';
            text += separator;
            text.append(static_cast<std::size_t>(-exponent - 1), '0');
            text += digits;
        } else {
            const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= integerDigits) {
                text += digits;
                text.append(integerDigits - digits.size(), '0');
            } else {
                text.append(digits, 0, integerDigits);
                text += separator;
                text.append(digits, integerDigits);
            }
        }
    } else {
        text += digits[0];
        if (digits.size() > 1) {
            text += separator;
            text.append(digits, 1);
        }
        text += 'E';
        if (exponent < 0) {
            text += '-';
        }
        text += std::to_string(exponent < 0 ? -exponent : exponent);
    }
    return text;
}

}  // namespace varirid
