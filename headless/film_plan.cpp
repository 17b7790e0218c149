/*
 * Works out the view of each frame of a zoom film, turns views into lines of text, and maps frame
 * numbers to file names and back. A view starts in FrameWalk, which carries the running product of
 * the zoom factors and hands it to the plan's scaling; single frames and the whole list both go
 * this way, so their bits agree. The list's lines write the bounds through hexFloat, so that
 * reading them back loses nothing. FramePattern is parsed once by its constructor and only read
 * afterwards. The check for a whole picture shares no state with the rest and judges a file by its
 * first and last bytes.
 */
#include "headless/film_plan.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "files/file_path.h"
#include "image/image_format.h"

namespace varirid {

FilmPlan::FilmPlan(const Bounds& start, double x, double y, double factor, int32_t frames,
                   int32_t startDepth, int32_t endDepth)
    : start_(start), x_(x), y_(y), factor_(factor), frames_(frames), startDepth_(startDepth), endDepth_(endDepth) {}

// `scale` must be the product of k factors, as FrameWalk supplies it; k itself only picks out
// frame 0 and sets the depth. With x = 1, Links = -1 and scale 4, the new Links is 1 + (-2) / 4 =
// 0.5.
FrameView FilmPlan::scaled(int32_t k, double scale) const {
    // Frame 0 is the start view itself: P + (B - P) need not give B back to the bit.
    if (k == 0) return {start_, startDepth_};
    FrameView view{};
    view.bounds.Links = x_ + (start_.Links - x_) / scale;
    view.bounds.Rechts = x_ + (start_.Rechts - x_) / scale;
    view.bounds.Oben = y_ + (start_.Oben - y_) / scale;
    view.bounds.Unten = y_ + (start_.Unten - y_) / scale;
    view.depth = interpolatedDepth(startDepth_, endDepth_, k, frames_);
    return view;
}

FrameView FilmPlan::frame(int32_t k) const { return FrameWalk(*this, k).view(); }

// Multiplies one factor at a time, as next() does: a shortcut for the power could round
// differently, and a film made in parts would no longer match one made whole. The walk keeps a
// reference, so the plan must outlive it.
FrameWalk::FrameWalk(const FilmPlan& plan, int32_t first) : plan_(plan), k_(first) {
    for (int32_t i = 0; i < first; ++i) scale_ *= plan.factor_;
}

std::string manifestLine(int32_t k, const FrameView& view) {
    std::string line = std::to_string(k);
    const Bounds& b = view.bounds;
    // This order must stay that of the columns in kManifestHeader.
    for (const double bound : {b.Links, b.Rechts, b.Oben, b.Unten}) {
        line += '\t';
        line += hexFloat(bound);
    }
    line += '\t';
    line += std::to_string(view.depth);
    line += '\n';
    return line;
}

int32_t interpolatedDepth(int32_t first, int32_t last, int32_t k, int32_t n) {
    // Also keeps `steps` below from being 0, which the division could not take.
    if (n <= 1) return first;
    // |last - first| < 2^32 and k < 2^31: the product fits in 64 bits.
    const int64_t along = (static_cast<int64_t>(last) - first) * k;
    const int64_t steps = n - 1;
    int64_t share = along / steps;
    const int64_t rest = along % steps;
    // Division truncates towards zero and the rest takes the sign of `along`, hence the absolute
    // value. The sign comes from `along` because `share` may be 0. From 100 to 107 in 5 frames,
    // frame 2 has along = 14, share 3 and rest 2; 2 * 2 >= 4 makes it 4, so the depth is 104.
    if (2 * std::llabs(rest) >= steps) share += along < 0 ? -1 : 1;
    return static_cast<int32_t>(first + share);
}

std::string hexFloat(double value) {
    // NaN and infinity have the exponent bits 0x7FF, which the code below would print as an
    // ordinary number.
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    // Subnormal numbers keep the smallest exponent with a leading 0, as zero has exponent 0.
    const int exponent = biased != 0 ? biased - 1023 : (fraction != 0 ? -1022 : 0);
    char text[40];
    char* out = text;
    if ((bits >> 63) != 0) *out++ = '-';
    *out++ = '0';
    *out++ = 'x';
    *out++ = biased != 0 ? '1' : '0';
    if (fraction != 0) {
        int digits = 13;
        // Drops zero digits at the end; it stops because the fraction is not 0. For 3.0 twelve of
        // the 13 go and "8" stays, giving 0x1.8p+1.
        while ((fraction & 0xF) == 0) {
            fraction >>= 4;
            --digits;
        }
        *out++ = '.';
        // Counting by `digits` keeps zeros at the front of the fraction, which carry its
        // magnitude.
        for (int i = digits - 1; i >= 0; --i) *out++ = "0123456789abcdef"[(fraction >> (4 * i)) & 0xF];
    }
    std::snprintf(out, static_cast<std::size_t>(text + sizeof text - out), "p%+d", exponent);
    return text;
}

bool isWholePicture(const std::string& path) {
    const auto format = imageFormatOf(path);
    std::error_code error;
    const auto file = pathFromUtf8(path);
    if (!format || !std::filesystem::is_regular_file(file, error)) return false;
    const uintmax_t size = std::filesystem::file_size(file, error);
    // Below 12 bytes the seek to the tail would fail; from 12 to 23 bytes, head and tail overlap,
    // which does no harm.
    if (error || size < 12) return false;
    std::FILE* in = openFile(path, "rb");
    if (in == nullptr) return false;
    unsigned char head[12];
    unsigned char tail[12];
    const bool read = std::fread(head, 1, sizeof head, in) == sizeof head && std::fseek(in, -12, SEEK_END) == 0 &&
                      std::fread(tail, 1, sizeof tail, in) == sizeof tail;
    std::fclose(in);
    if (!read) return false;
    const auto starts = [&](std::string_view bytes) { return std::memcmp(head, bytes.data(), bytes.size()) == 0; };
    const auto ends = [&](std::string_view bytes) {
        return std::memcmp(tail + sizeof tail - bytes.size(), bytes.data(), bytes.size()) == 0;
    };
    using namespace std::string_view_literals;
    switch (*format) {
        case ImageFormat::Png:
            // The sv suffix keeps the length: as a plain C string the ending would stop at its
            // first zero byte.
            return starts("\x89PNG\r\n\x1a\n"sv) && ends("\0\0\0\0IEND\xae\x42\x60\x82"sv);
        case ImageFormat::Jpeg: return starts("\xff\xd8\xff"sv) && ends("\xff\xd9"sv);
        case ImageFormat::Gif: return (starts("GIF87a"sv) || starts("GIF89a"sv)) && ends("\x3b"sv);
        case ImageFormat::Bmp: {
            // The length is little-endian: bytes 36 10 00 00 (hex) say 0x1036 = 4150. The top byte
            // is widened to unsigned first, so that its shift cannot run into an int's sign bit.
            const uint32_t said = head[2] | head[3] << 8 | head[4] << 16 | static_cast<uint32_t>(head[5]) << 24;
            return starts("BM"sv) && size >= 54 && said == size;
        }
    }
    return false;
}

// Literal text goes to `out`, which moves from before_ to after_ at the field: "f%05d.png" gives
// "f", width 5 with zeros, and ".png".
FramePattern::FramePattern(std::string pattern) {
    std::string* out = &before_;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // Only a separator after the field puts the number in a folder's name; those before it are
        // ordinary folders.
        if (hasField_ && kFolderSeparators.find(c) != std::string_view::npos) {
            throw std::invalid_argument("the frame number belongs in the file's name, not in a folder's");
        }
        if (c != '%') {
            *out += c;
            continue;
        }
        std::size_t at = i + 1;
        if (at < pattern.size() && pattern[at] == '%') {
            *out += '%';
            i = at;
            continue;
        }
        const bool zeros = at < pattern.size() && pattern[at] == '0';
        if (zeros) ++at;
        int width = 0;
        // Stopping once the width reaches 100 keeps a long run of digits from overflowing it; the
        // check below then refuses it.
        while (at < pattern.size() && pattern[at] >= '0' && pattern[at] <= '9' && width < 100) {
            width = width * 10 + (pattern[at++] - '0');
        }
        if (at >= pattern.size() || pattern[at] != 'd' || width >= 100) {
            throw std::invalid_argument("a '%' that starts no frame number such as %05d (write a '%' of the name as '%%')");
        }
        if (hasField_) throw std::invalid_argument("more than one frame number field");
        hasField_ = true;
        zeros_ = zeros;
        width_ = width;
        out = &after_;
        i = at;
    }
}

std::string FramePattern::name(int32_t frame) const {
    if (!hasField_) return before_;
    std::string number = std::to_string(frame);
    // The width is a minimum: frame 123456 under %05d keeps all six digits.
    if (static_cast<int>(number.size()) < width_) {
        number.insert(0, static_cast<std::size_t>(width_) - number.size(), zeros_ ? '0' : ' ');
    }
    return before_ + number + after_;
}

std::optional<int32_t> FramePattern::frameOf(std::string_view name) const {
    if (!hasField_) return name == before_ ? std::optional<int32_t>(0) : std::nullopt;
    // The length is checked because prefix and suffix could match the same characters: for "a%da"
    // the name "a" passes both tests, and the subtraction below would wrap.
    if (name.size() < before_.size() + after_.size() || !name.starts_with(before_) || !name.ends_with(after_)) {
        return std::nullopt;
    }
    std::string_view number = name.substr(before_.size(), name.size() - before_.size() - after_.size());
    // A field padded with spaces has them before its digits; name() below turns down any
    // other spelling of the number, such as zeros the field does not put there.
    while (!zeros_ && number.size() > 1 && number.front() == ' ') number.remove_prefix(1);
    if (number.empty() || number.size() > 10) return std::nullopt;
    int64_t frame = 0;
    for (const char c : number) {
        if (c < '0' || c > '9') return std::nullopt;
        frame = frame * 10 + (c - '0');
    }
    // The range is checked before the cast. Building the name again refuses other spellings: under
    // %05d, "7" reads as 7, but frame 7 is "00007".
    if (frame > INT32_MAX || name != this->name(static_cast<int32_t>(frame))) return std::nullopt;
    return static_cast<int32_t>(frame);
}

}  // namespace varirid
