#include "files/file_path.h"

#include <string>

#include <gtest/gtest.h>

namespace varirid {
namespace {

// A frame's name is matched against the film's pattern as the system compares names: on
// Windows without regard to the case of A to Z, and nothing else changed (letters beyond
// ASCII keep their bytes, so UTF-8 stays whole); elsewhere byte for byte.
TEST(FilePath, NamesAreFoldedAsTheSystemComparesThem) {
    const struct {
        std::string name;
        std::string windows;
    } cases[] = {
        {"Bild_%05d.PNG", "bild_%05d.png"},
        {"C:\\Filme\\AZaz@[`{.bmp", "c:\\filme\\azaz@[`{.bmp"},
        {"\xc3\x84rger/\xc3\xa4.GIF", "\xc3\x84rger/\xc3\xa4.gif"},
        {"", ""},
    };
    for (const auto& c : cases) {
#ifdef _WIN32
        EXPECT_EQ(caseFoldedFileName(c.name), c.windows) << c.name;
#else
        EXPECT_EQ(caseFoldedFileName(c.name), c.name) << c.name;
#endif
    }
}

}  // namespace
}  // namespace varirid
