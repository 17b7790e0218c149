#include "headless/child_process.h"

#include <string>

#include <gtest/gtest.h>

#include "core/error.h"

namespace varirid {
namespace {

#ifdef _WIN32
// A program that cannot be started is named with the system's reason in its words, as on
// Linux, not with a bare number.
TEST(ChildProcess, ProgramThatIsNotThereFailsWithTheSystemsReason) {
    const std::string program = "C:\\varirid-no-such-folder\\ffmpeg.exe";
    try {
        ChildProcess child(program, {"-version"});
        FAIL() << "started";
    } catch (const Error& error) {
        const std::string message = error.what();
        const std::string start = "cannot start " + program + ": ";
        ASSERT_EQ(message.substr(0, start.size()), start) << message;
        EXPECT_GT(message.size(), start.size()) << message;
        EXPECT_EQ(message.find("Windows error"), std::string::npos) << message;
        EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << message;
    }
}
#endif

}  // namespace
}  // namespace varirid
