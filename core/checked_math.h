#pragma once

// Double arithmetic that raises the errors a trapping floating-point unit would:
// division by zero, invalid operation and overflow become varirid::Error with the
// German message; underflow and inexact results pass silently. Used outside the hot
// loops, where every operation must be checked on its own.

#include <cmath>
#include <cstdint>

#include "core/error.h"

namespace varirid::checked {

[[noreturn]] void raise(const char* message);

// The result of a op b, or the error a trapping unit would raise for it.
inline double trapped(double result, double a, double b) {
    if (std::isfinite(result)) return result;
    if (std::isnan(result)) {
        if (!std::isnan(a) && !std::isnan(b)) raise(messages::kFloatInvalid);
    } else if (std::isfinite(a) && std::isfinite(b)) {
        raise(messages::kFloatOverflow);
    }
    return result;
}

inline double add(double a, double b) { return trapped(a + b, a, b); }
inline double sub(double a, double b) { return trapped(a - b, a, b); }
inline double mul(double a, double b) { return trapped(a * b, a, b); }

inline double div(double a, double b) {
    if (b == 0.0 && !std::isnan(a) && !std::isinf(a)) {
        raise(a == 0.0 ? messages::kFloatInvalid : messages::kFloatDivideByZero);
    }
    return trapped(a / b, a, b);
}

// 32-bit signed division truncating toward zero. Division by zero raises the error; the
// one quotient that does not fit, INT32_MIN / -1, wraps round to INT32_MIN (where the
// processor's idiv would fault).
inline int32_t intDiv(int32_t a, int32_t b) {
    if (b == 0) raise(messages::kIntDivideByZero);
    if (b == -1) return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
    return a / b;
}

}  // namespace varirid::checked
