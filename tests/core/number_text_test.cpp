/*
 * Checks the rules that turn typed text into whole numbers and decimals, and a decimal back into
 * text with a given separator. Tables pin down the borders of each rule. Random tests then compare
 * accepted decimals bit for bit with strtod, through witness and expectWitnessAgrees. The last
 * test joins the two directions: it formats a value, parses the text and formats the result again.
 */
#include "core/number_text.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace varirid {
namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr double kLargest = std::numeric_limits<double>::max();
constexpr std::string_view kArabicSeparator = "\xD9\xAB";  // U+066B, two bytes in UTF-8

// Spaces may lead but not trail, and a sign goes with decimal digits only. Hexadecimal covers all
// 32 bits and is read as two's complement, so $FFFFFFFF is -1, while decimal stops at 2147483647.
// The value sets the limit, not the number of digits: $000000000001 is 1, but $100000000 is
// rejected.
TEST(NumberText, WholeNumberRule) {
    struct Case {
        std::string_view text;
        std::optional<int32_t> expected;
    };
    const Case cases[] = {
        {" 300", 300},
        {"   300", 300},
        {"300 ", std::nullopt},
        {"3e2", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"\t300", std::nullopt},
        {"$12C", 300},
        {"x12C", 300},
        {"X12c", 300},
        {"0x12C", 300},
        {"0X12c", 300},
        {" $12C", 300},
        {"-5", -5},
        {"+5", 5},
        {"-0", 0},
        {"0", 0},
        {"0012", 12},
        {"2147483647", kMax},
        {"-2147483648", kMin},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"$FFFFFFFF", -1},
        {"0xFFFFFFFF", -1},
        {"$80000000", kMin},
        {"$7FFFFFFF", kMax},
        {"$000000000001", 1},
        {"$100000000", std::nullopt},
        {"xFFFFFFFFFFFFFFFFFF", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"$", std::nullopt},
        {"x", std::nullopt},
        {"0x", std::nullopt},
        {"-$12C", std::nullopt},
        {"+0x1", std::nullopt},
        {"$12G", std::nullopt},
        {"$ 1", std::nullopt},
        {"00x5", std::nullopt},
        {"0$5", std::nullopt},
        {"- 5", std::nullopt},
        {"1 2", std::nullopt},
        {"12.0", std::nullopt},
        {"--5", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseWholeNumber(c.text), c.expected) << "'" << c.text << "'";
    }
}

// Unlike whole numbers, decimals may have spaces at both ends. One digit on either side of the
// separator is enough, but an exponent mark needs digits after it. Too large a value is rejected,
// while too small a one becomes 0. Exponents too long for any integer type must still follow this:
// 1E-99999999999999999999 is 0, and 0E999999999999999999 is 0 as well.
TEST(NumberText, DecimalRule) {
    struct Case {
        std::string_view text;
        std::string_view separator;
        std::optional<double> expected;
    };
    // The literals with the Arabic separator are split before the 5 because a hex escape takes
    // every hex digit that follows: \xAB5 would be a single escape, too large for a char.
    const Case cases[] = {
        {"2,5", ",", 2.5},
        {"2.5", ",", std::nullopt},
        {" 2,5 ", ",", 2.5},
        {"1E-3", ",", 0.001},
        {"2.5", ".", 2.5},
        {"2,5", ".", std::nullopt},
        {"1E-3", ".", 0.001},
        {"4", ",", 4.0},
        {"2\xD9\xAB" "5", kArabicSeparator, 2.5},
        {"2,5", kArabicSeparator, std::nullopt},
        {"", ",", std::nullopt},
        {"   ", ",", std::nullopt},
        {"\t1", ",", std::nullopt},
        {"-2,5", ",", -2.5},
        {"+2,5", ",", 2.5},
        {",5", ",", 0.5},
        {"-,5", ",", -0.5},
        {"5,", ",", 5.0},
        {"0,1", ",", 0.1},
        {"00000,00001", ",", 1e-5},
        {"1,5E20", ",", 1.5e20},
        {"1,5e+20", ",", 1.5e20},
        {"15E-1", ",", 1.5},
        {"1E0000000000000000000002", ",", 100.0},
        {"0E999999999999999999", ",", 0.0},
        {"123456789012345678901234567890", ",", 1.2345678901234568e29},
        {"1,7976931348623157E308", ",", kLargest},
        {"4,9406564584124654E-324", ",", std::numeric_limits<double>::denorm_min()},
        {"1E309", ",", std::nullopt},
        {"-1E309", ",", std::nullopt},
        {"1,79769313486232E308", ",", std::nullopt},
        {"1E99999999999999999999", ",", std::nullopt},
        {"1E-400", ",", 0.0},
        {"1E-99999999999999999999", ",", 0.0},
        {",", ",", std::nullopt},
        {"-,", ",", std::nullopt},
        {"E5", ",", std::nullopt},
        {",E5", ",", std::nullopt},
        {"-E5", ",", std::nullopt},
        {"-", ",", std::nullopt},
        {"+", ",", std::nullopt},
        {"1E", ",", std::nullopt},
        {"1E+", ",", std::nullopt},
        {"1E 5", ",", std::nullopt},
        {"1 E5", ",", std::nullopt},
        {"1 ,5", ",", std::nullopt},
        {"1,5,3", ",", std::nullopt},
        {"1 2", ",", std::nullopt},
        {"--1", ",", std::nullopt},
        {"0x10", ",", std::nullopt},
        {"$10", ",", std::nullopt},
        {"inf", ",", std::nullopt},
        {"nan", ",", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<double> parsed = parseDecimal(c.text, c.separator);
        // Must stop the test on a mismatch, as the comparison below dereferences both optionals.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value())
            << "'" << c.text << "' with '" << c.separator << "'";
        if (parsed) {
            // Comparing the bits demands the exact double and, unlike ==, tells -0 from 0.
            EXPECT_EQ(std::bit_cast<uint64_t>(*parsed), std::bit_cast<uint64_t>(*c.expected))
                << "'" << c.text << "' with '" << c.separator << "' gave " << *parsed;
        }
    }
}

// A negative value too small for a double keeps its sign as well, so -1E-400 gives -0.
TEST(NumberText, DecimalRuleKeepsTheSignOfZero) {
    EXPECT_TRUE(std::signbit(parseDecimal("-0", ",").value()));
    EXPECT_TRUE(std::signbit(parseDecimal("-1E-400", ",").value()));
    EXPECT_FALSE(std::signbit(parseDecimal("0,000", ",").value()));
}

// Text has at most 15 significant digits, without trailing zeros, and -0 loses its sign. The
// exponent form starts below 0.0001 and from 1E15 on, decided after rounding: the double just
// under 1e15 is 999999999999999.875, which rounds to 16 digits and so prints as 1E15.
TEST(NumberText, GeneralFormat) {
    struct Case {
        double value;
        std::string_view separator;
        std::string_view expected;
    };
    const Case cases[] = {
        {2.0, ",", "2"},
        {8.0, ",", "8"},
        {2.5, ",", "2,5"},
        {2.5, ".", "2.5"},
        {2.5, kArabicSeparator, "2\xD9\xAB" "5"},
        {0.00001, ",", "1E-5"},
        {1.5e20, ",", "1,5E20"},
        {1.5e20, ".", "1.5E20"},
        {0.0, ",", "0"},
        {-0.0, ",", "0"},
        {-2.5, ",", "-2,5"},
        {0.1, ",", "0,1"},
        {1.0 / 3.0, ",", "0,333333333333333"},
        {-2.0 / 3.0, ",", "-0,666666666666667"},
        {123.456, ",", "123,456"},
        {62246.0, ",", "62246"},
        {0.0001, ",", "0,0001"},
        {0.00012345, ",", "0,00012345"},
        {-0.00009999, ",", "-9,999E-5"},
        {std::nextafter(0.0001, 0.0), ",", "0,0001"},  // rounds up into plain range
        {999999999999999.0, ",", "999999999999999"},
        {std::nextafter(1e15, 0.0), ",", "1E15"},  // rounds up out of plain range
        {1e15, ",", "1E15"},
        {123456789012345678.0, ",", "1,23456789012346E17"},
        {1e100, ",", "1E100"},
        {-1.5e-7, ",", "-1,5E-7"},
        {1e-300, ",", "1E-300"},
        {kLargest, ",", "1,79769313486232E308"},
        {std::numeric_limits<double>::denorm_min(), ",", "4,94065645841247E-324"},
        {std::numeric_limits<double>::infinity(), ",", "INF"},
        {-std::numeric_limits<double>::infinity(), ",", "-INF"},
        {std::numeric_limits<double>::quiet_NaN(), ",", "NAN"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(generalText(c.value, c.separator), c.expected) << c.value;
    }
}

// glibc's strtod, in the "C" locale this test program never leaves, rounds correctly and
// shares no code with the rule: a fair witness for the value of an accepted text.
std::optional<double> witness(std::string_view text, std::string_view separator) {
    std::string c;
    for (std::size_t at = 0; at < text.size();) {
        // The separator may be several bytes, so it is skipped whole. It must not be empty, or the
        // position would never advance.
        if (text.substr(at).starts_with(separator)) {
            c += '.';
            at += separator.size();
        } else {
            // Dropping inner spaces too makes the witness laxer than the rule: it reads "1 2" as
            // 12. It can therefore judge the value of an accepted text, but not whether a random
            // text should have been accepted.
            if (text[at] != ' ') {
                c += text[at];
            }
            ++at;
        }
    }
    // strtod sets errno on a range error but does not clear it on success, so an earlier ERANGE
    // would linger.
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(c.c_str(), &end);
    // ERANGE may also report a result too close to zero, which the rule accepts; only an infinite
    // result counts as a rejection. Text left over after the number is one too.
    if (end != c.c_str() + c.size() || (errno == ERANGE && std::isinf(value))) {
        return std::nullopt;
    }
    return value;
}

void expectWitnessAgrees(std::string_view text, std::string_view separator,
                         std::optional<double> parsed) {
    const std::optional<double> expected = witness(text, separator);
    // A failed ASSERT leaves only this helper, so the calling loop goes on to its next text.
    ASSERT_EQ(parsed.has_value(), expected.has_value()) << "'" << text << "'";
    if (parsed) {
        ASSERT_EQ(std::bit_cast<uint64_t>(*parsed), std::bit_cast<uint64_t>(*expected))
            << "'" << text << "'";
    }
}

TEST(NumberText, RandomTextsDoNotCrashAndAcceptedDecimalsHaveTheRightValue) {
    // The Arabic separator is one piece, so its two bytes stay together and can form valid
    // decimals.
    const std::string_view pieces[] = {"0", "1", "2", "5", "9", "+", "-", ",", ".", " ",
                                       "e", "E", "x", "X", "$", "a", "F", "\xD9\xAB"};
    const std::string_view separators[] = {",", ".", kArabicSeparator};
    // The fixed seed makes a failing text come up again on the next run.
    std::mt19937 random(20240531);
    std::uniform_int_distribution<std::size_t> length(0, 12);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<std::size_t> separator(0, std::size(separators) - 1);
    int acceptedDecimals = 0;
    for (int round = 0; round < 300000; ++round) {
        std::string text;
        for (std::size_t n = length(random); n > 0; --n) {
            text += pieces[piece(random)];
        }
        const std::optional<int32_t> whole = parseWholeNumber(text);
        // Prefixed texts are left out because strtod knows neither $ nor a bare x, and would not
        // wrap 0xFFFFFFFF to -1.
        if (whole && text.find_first_of("$xX") == std::string::npos) {
            ASSERT_EQ(witness(text, "."), static_cast<double>(*whole)) << "'" << text << "'";
        }
        const std::string_view sep = separators[separator(random)];
        const std::optional<double> decimal = parseDecimal(text, sep);
        if (decimal) {
            ++acceptedDecimals;
            expectWitnessAgrees(text, sep, decimal);
        }
    }
    // Guards against an empty pass: if nearly all texts were rejected, the comparisons above would
    // hardly run.
    EXPECT_GT(acceptedDecimals, 1000) << "the alphabet should yield many well-formed texts";
}

TEST(NumberText, RandomWellFormedDecimalsAreCorrectlyRounded) {
    std::mt19937_64 random(7);
    // Gives 0 to n - 1, so n must be positive.
    const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 100000; ++round) {
        std::string text(static_cast<std::size_t>(below(3)), ' ');
        text += "+-"[below(2)];
        // Takes the sign off again one time in three, which leaves plus, minus and no sign equally
        // likely.
        if (below(3) == 0) {
            text.pop_back();
        }
        const int integerDigits = below(25);
        // Without integer digits there is at least one fraction digit, as a lone separator is not
        // a number. An empty fraction after integer digits is fine, as in "5,".
        const int fractionDigits = below(25) + (integerDigits == 0 ? 1 : 0);
        for (int i = 0; i < integerDigits; ++i) {
            text += static_cast<char>('0' + below(10));
        }
        text += ',';
        for (int i = 0; i < fractionDigits; ++i) {
            text += static_cast<char>('0' + below(10));
        }
        if (below(2) == 0) {
            text += "eE"[below(2)];
            // From -350 to 349, beyond the double range at both ends, so overflow and underflow
            // come up too.
            text += std::to_string(below(700) - 350);
        }
        text.append(static_cast<std::size_t>(below(3)), ' ');
        // The text is well formed by construction, so the witness can judge acceptance here as
        // well: only overflow may be rejected.
        const std::optional<double> parsed = parseDecimal(text, ",");
        expectWitnessAgrees(text, ",", parsed);
    }
}

TEST(NumberText, GeneralFormatReadsBackWithin15Digits) {
    std::mt19937_64 random(11);
    const std::string_view separators[] = {",", "."};
    for (int round = 0; round < 200000; ++round) {
        double value;
        if (round % 2 == 0) {
            // Any bit pattern may come up, which spreads the values over all exponents and
            // includes subnormals. Infinities and NaN are skipped, having no digits to read back.
            value = std::bit_cast<double>(random());
            if (!std::isfinite(value)) {
                continue;
            }
        } else {
            // Mostly the plain range and its borders.
            const int exponent = static_cast<int>(random() % 26) - 7;
            // The top 53 random bits, scaled by 2^-53, give an exact fraction in [0, 1). Powers
            // from 1e-7 to 1e18 then carry it across both borders of the plain format.
            value = std::ldexp(static_cast<double>(random() >> 11), -53) *
                    std::pow(10.0, exponent) * (random() % 2 == 0 ? 1 : -1);
        }
        const std::string_view sep = separators[round % 2];
        const std::string text = generalText(value, sep);
        const std::optional<double> parsed = parseDecimal(text, sep);
        // The largest double prints as 1,79769313486232E308, which is rounded up past the range
        // and so is rejected when read.
        if (!parsed) {
            // Only where the 15-digit rounding leaves the double range.
            ASSERT_GT(std::fabs(value), 1.79769313486231e308) << text;
            continue;
        }
        // Rounding to 15 digits moves a value by at most half a unit in the last digit, about
        // 5e-15 of it when the leading digit is 1; the bound leaves twice that.
        ASSERT_LE(std::fabs(*parsed - value), 1e-14 * std::fabs(value)) << text;
        // 15 digits survive the trip through a double, so the text is reproduced.
        ASSERT_EQ(generalText(*parsed, sep), text);
    }
}

}  // namespace
}  // namespace varirid
