#include "files/system_error.h"

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

namespace varirid {
namespace {

// The C library's errors have the C library's words on both systems: a file that is not
// there, as the messages about files give it.
TEST(SystemError, ErrorNumbersHaveTheCLibrarysText) {
    EXPECT_EQ(errorText(ENOENT), "No such file or directory");
    EXPECT_EQ(errorText(EISDIR), "Is a directory");
}

#ifdef _WIN32
// The system's own codes are not errno's: code 2 is a file not found in the system's words,
// as FormatMessage gives them, without the line break it ends them with; a code it has no
// text for is still named.
TEST(SystemError, WindowsCodesHaveTheSystemsTextOnOneLine) {
    const std::string notFound = systemErrorText(2);
    ASSERT_FALSE(notFound.empty());
    EXPECT_EQ(notFound.find_first_of("\r\n"), std::string::npos) << notFound;
    EXPECT_NE(notFound.back(), ' ') << notFound;
    EXPECT_NE(notFound, errorText(ENOENT));
    EXPECT_EQ(systemErrorText(0x2000f00dUL), "Fehler 536932365");
}
#else
// Here the system's calls fail with errno's numbers, and their text is the C library's.
TEST(SystemError, SystemCodesAreErrorNumbersHere) {
    EXPECT_EQ(systemErrorText(ENOENT), "No such file or directory");
    errno = EACCES;
    EXPECT_EQ(lastSystemError(), static_cast<unsigned long>(EACCES));
}
#endif

}  // namespace
}  // namespace varirid
