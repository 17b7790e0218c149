#pragma once

// varirid-render's own texts, in English: those of its command line, of standard output and
// of ffmpeg; what the pass, the writers and the files raise is German and comes from
// core/messages.h, printed as it is. The program's name goes before a message here, and
// nowhere else. A text that names a limit is built from the constant that sets it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "image/image_format.h"

namespace varirid::tool {

inline constexpr std::string_view kProgram = "varirid-render";

// `message` as the program prints it: after its name.
std::string prefixed(std::string_view message);

// What --version prints.
std::string versionText();

// What a bad argument prints on standard error: the message after the program's name, and
// a line that points to --help; the usage itself would push the message off the screen.
std::string badArgument(std::string_view message);

// The complaint, without the program's name, about a width x height picture that `format`
// cannot hold (see formatHolds), with the format's limit.
std::string tooLargeForFormat(ImageFormat format, int32_t width, int32_t height);

// A write to standard output that failed, with the system's reason for the errno value
// `error`, or with none where the C library's stream keeps none.
std::string cannotWriteStandardOutput(std::optional<int> error = std::nullopt);

// A video asked for where there is no ffmpeg on the PATH.
std::string noVideoEncoder();

// The frames --skip-existing keeps and those it leaves to make.
std::string framesKept(int32_t kept, int32_t toMake);

// ffmpeg did not make the video: `ending` says how it ended ("" when it ended with status 0),
// `detail` why the video does not count, or ffmpeg's last line of errors ("" for none).
std::string ffmpegFailed(std::string_view ending, std::string_view detail);

// The details of a video that does not count although ffmpeg ended well: no count of the
// frames it encoded, a count (as ffmpeg reported it, "" for none) other than `frames`, a
// file left empty.
inline constexpr const char* kFfmpegCountedNoFrames = "it reported no count of the frames it encoded";
std::string ffmpegEncodedOnly(std::string_view encoded, int64_t frames);
inline constexpr const char* kFfmpegWroteNothing = "it wrote an empty video";

}  // namespace varirid::tool
