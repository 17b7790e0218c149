#pragma once

#include <stdexcept>
#include <string>

namespace varirid {

// An error the user sees in the program's error box, carrying its German message.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace messages {
inline constexpr const char* kFloatDivideByZero = "Gleitkommadivision durch Null";
inline constexpr const char* kFloatInvalid = "Ungültige Gleitkommaoperation";
inline constexpr const char* kFloatOverflow = "Gleitkommaüberlauf";
inline constexpr const char* kIntDivideByZero = "Division durch Null";
}  // namespace messages

}  // namespace varirid
