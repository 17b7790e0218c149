/*
 * Builds message texts and returns them as strings, printing nothing itself. Most go through
 * prefixed(), which puts the program's name in front; tooLargeForFormat() and ffmpegEncodedOnly()
 * return bare text for a caller to wrap. Only versionText() and badArgument() end with a newline.
 */
#include "headless/tool_messages.h"

#include "core/defaults.h"
#include "files/system_error.h"

namespace varirid::tool {

std::string prefixed(std::string_view message) {
    return std::string(kProgram) + ": " + std::string(message);
}

std::string versionText() { return std::string(kProgram) + " " + defaults::kVersion + "\n"; }

std::string badArgument(std::string_view message) {
    return prefixed(message) + "\nTry '" + std::string(kProgram) + " --help' for more information.\n";
}

std::string tooLargeForFormat(ImageFormat format, int32_t width, int32_t height) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    switch (format) {
        case ImageFormat::Gif:
            return "-o: a GIF picture has at most " + std::to_string(kGifMaxSide) + " pixels a side: " + size;
        case ImageFormat::Jpeg:
            return "-o: a JPEG picture has at most " + std::to_string(kJpegMaxSide) + " pixels a side: " + size;
        // Formats other than GIF and JPEG all get the BMP text, so ask only about a format that
        // has a limit.
        default: {
            // The whole file, headers and all, in GiB: what its 32-bit size field counts to.
            const uint64_t gib = (kBmpMaxFileBytes + 1) >> 30;
            // The 1 added before the shift matters: a limit of 2^32 - 1 bytes gives 4, where
            // shifting it alone would give 3.
            return "-o: a BMP file holds at most " + std::to_string(gib) + " GiB (width x height x 4 bytes): " + size;
        }
    }
}

std::string cannotWriteStandardOutput(std::optional<int> error) {
    std::string text = prefixed("cannot write standard output");
    // Tests whether a value is present, not whether it is nonzero.
    if (error) text += ": " + errorText(*error);
    return text;
}

std::string noVideoEncoder() {
    return prefixed("-o: a video is encoded by the program ffmpeg, which is not on the PATH "
                    "(on Debian: apt install ffmpeg); or make the frames as pictures");
}

std::string framesKept(int32_t kept, int32_t toMake) {
    return prefixed(std::to_string(kept) + (kept == 1 ? " frame" : " frames") + " kept, " + std::to_string(toMake) +
                    " to make");
}

std::string ffmpegFailed(std::string_view ending, std::string_view detail) {
    std::string text = prefixed("ffmpeg failed");
    // Each part brings its own punctuation, so an empty one leaves no stray brackets or colon.
    if (!ending.empty()) text += " (" + std::string(ending) + ")";
    if (!detail.empty()) text += ": " + std::string(detail);
    return text;
}

std::string ffmpegEncodedOnly(std::string_view encoded, int64_t frames) {
    // No program name here: the text serves as the detail of ffmpegFailed(), which adds it.
    return "it encoded " + (encoded.empty() ? std::string("no") : std::string(encoded)) + " of the " +
           std::to_string(frames) + " frames";
}

}  // namespace varirid::tool
