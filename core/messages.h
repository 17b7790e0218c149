#pragma once

// Every message of the window and of the render pass, in German, in one place: what the
// window shows and what a pass, a picture writer or a file raises, which varirid-render
// prints as it is. The command line's own texts (its arguments, standard output, ffmpeg) are
// English and come from headless/tool_messages.h. One rule for punctuation: a message is
// kept without a closing period; the error box adds it, the command line prints the message
// as it is. Menu captions and box titles belong to the window, not here.

#include <cstdint>
#include <string>
#include <string_view>

namespace varirid::messages {

// The errors a trapping floating-point unit and an integer division would raise.
inline constexpr const char* kFloatDivideByZero = "Gleitkommadivision durch Null";
inline constexpr const char* kFloatInvalid = "Ungültige Gleitkommaoperation";
inline constexpr const char* kFloatOverflow = "Gleitkommaüberlauf";
inline constexpr const char* kIntDivideByZero = "Division durch Null";

inline constexpr const char* kOutOfMemory = "Für ein so großes Bild reicht der Arbeitsspeicher nicht";

// The status line while a pass runs; the result text is built in status_text.h.
inline constexpr const char* kBusy = "Rechne....";

// The same once a pass has run a while, with the share of its pixels done: "Rechne.... 37 %".
inline std::string busyShare(int percent) { return std::string(kBusy) + " " + std::to_string(percent) + " %"; }

// The status line after the user stopped a pass.
inline constexpr const char* kStopped = "Abgebrochen";

// Saving and copying the picture.
inline constexpr const char* kEmptyPicture = "Ein leeres Bild kann nicht gespeichert werden";
inline constexpr const char* kTooLargeForBmp = "Das Bild ist für eine BMP-Datei zu groß";
// `maxSide`: the format's limit, kGifMaxSide and kJpegMaxSide in image/image_format.h.
inline std::string tooLargeForGif(int32_t maxSide) {
    return "Das Bild ist für eine GIF-Datei zu groß (höchstens " + std::to_string(maxSide) + " Pixel je Seite)";
}
inline std::string tooLargeForJpeg(int32_t maxSide) {
    return "Das Bild ist für eine JPEG-Datei zu groß (höchstens " + std::to_string(maxSide) + " Pixel je Seite)";
}
inline constexpr const char* kClipboardRefused =
    "Zwischenablage (das System hat sie nicht übergeben) kann nicht geöffnet werden";

// A name whose extension is none of the five that are written; an empty extension is a name
// without one. It says plainly that nothing was written, and what would have been.
inline std::string unsupportedImageType(std::string_view extension) {
    const std::string outcome =
        " wird nicht unterstützt, das Bild wurde nicht gespeichert. "
        "Mögliche Dateiendungen sind .png, .jpg, .jpeg, .gif und .bmp";
    if (extension.empty()) return "Ein Dateiname ohne Dateiendung" + outcome;
    return "Das Dateiformat \"" + std::string(extension) + "\"" + outcome;
}

inline std::string cannotCreateFile(std::string_view path, std::string_view reason) {
    return "Datei \"" + std::string(path) + "\" kann nicht erstellt werden. " + std::string(reason);
}

inline std::string cannotCreateFolder(std::string_view path, std::string_view reason) {
    return "Ordner \"" + std::string(path) + "\" kann nicht erstellt werden. " + std::string(reason);
}

inline std::string cannotWriteFile(std::string_view path, std::string_view reason) {
    return "Datei \"" + std::string(path) + "\" kann nicht geschrieben werden. " + std::string(reason);
}

// `detail` is the encoder library's own message.
inline std::string jpegFailed(std::string_view detail) {
    return "Die JPEG-Datei kann nicht geschrieben werden: " + std::string(detail);
}

inline std::string gifFailed(std::string_view detail) {
    return "Die GIF-Datei kann nicht geschrieben werden: " + std::string(detail);
}

// The window program started where it finds no display to open its window on.
inline constexpr const char* kNoDisplay =
    "Keine Anzeige für das Fenster gefunden; geben Sie eine an, etwa mit DISPLAY=:0 varirid, "
    "varirid -display :0 oder unter Wayland mit WAYLAND_DISPLAY";

// The 32-bit build's look.
inline constexpr const char* kStyleUnavailable = "Der Stil \"Slate Classico\" kann nicht angewendet werden";

}  // namespace varirid::messages
