#include "image_format.h"

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "error.h"
#include "test_pictures.h"

namespace varirid {
namespace {

using namespace varirid::testing;

TEST(ImageFormat, ChosenByTheLowerCasedExtension) {
    using F = ImageFormat;
    const std::vector<std::pair<std::string, std::optional<F>>> cases = {
        {"bild.png", F::Png},
        {"bild.PNG", F::Png},
        {"bild.Png", F::Png},
        {"bild.jpg", F::Jpeg},
        {"bild.JPG", F::Jpeg},
        {"bild.jpeg", F::Jpeg},
        {"bild.JPEG", F::Jpeg},
        {"bild.gif", F::Gif},
        {"bild.bmp", F::Bmp},
        {"/home/ich/bild.png.gif", F::Gif},
        {"/home/ich/.png", F::Png},
        {"/home/ich/bilder.neu/bild.Bmp", F::Bmp},
        {"bild.tif", std::nullopt},
        {"bilder.neu/bild", std::nullopt},
        {"bild", std::nullopt},
        {"bild.", std::nullopt},
        {"bild.png/", std::nullopt},
        {"bild.pngx", std::nullopt},
        {"bild .png", F::Png},
        {"bild.png ", std::nullopt},
        {"bild.g\xC4\xB0" "f", std::nullopt},  // a capital dotted I is no A to Z
    };
    for (const auto& [name, format] : cases) EXPECT_EQ(imageFormatOf(name), format) << name;
}

// The extension the window names when it refuses a file: as typed, and empty for a name whose
// only dot is in a folder.
TEST(ImageFormat, ExtensionAsTyped) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"bild.TIF", ".TIF"},        {"/home/ich/bild.png.tif", ".tif"}, {"bild.", "."},
        {"bilder.neu/bild", ""},     {"bild", ""},                       {"/home/ich/.bild", ".bild"},
    };
    for (const auto& [name, extension] : cases) EXPECT_EQ(extensionOf(name), extension) << name;
}

struct FormatCase {
    ImageFormat format;
    const char* extension;
    std::string magic;
};

const std::vector<FormatCase> kFormats = {
    {ImageFormat::Bmp, ".bmp", "BM"},
    {ImageFormat::Jpeg, ".jpg", "\xFF\xD8\xFF"},
    {ImageFormat::Png, ".png", "\x89PNG\r\n\x1A\n"},
    {ImageFormat::Gif, ".gif", "GIF87a"},
};

class WritePicture : public ::testing::TestWithParam<int> {
protected:
    const FormatCase& format() const { return kFormats[static_cast<std::size_t>(GetParam())]; }
    std::string name() const { return std::string("bild") + format().extension; }
    static std::string readText(const std::string& path) {
        const auto bytes = readBytes(path);
        return {bytes.begin(), bytes.end()};
    }

    TempFolder folder;
    const std::string oldContent = "die alte Datei";
};

TEST_P(WritePicture, ReplacesAnExistingFileAndLeavesNothingElse) {
    const std::string path = folder.file(name());
    writeBytes(path, oldContent);
    writePicture(format().format, noise(20, 10, 1).view(), path);
    EXPECT_EQ(readText(path).substr(0, format().magic.size()), format().magic);
    EXPECT_EQ(folder.names(), std::vector<std::string>{name()});
}

TEST_P(WritePicture, FileThatCannotBeCreatedNamesPathAndReason) {
    const std::filesystem::path& base = folder.path();
    std::filesystem::create_directory(base / ("ordner" + std::string(format().extension)));
    writeBytes((base / "datei").string(), oldContent);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"fehlt/" + name(), "No such file or directory"},
        {"ordner" + std::string(format().extension), "Is a directory"},
        {"datei/" + name(), "Not a directory"},
    };
    for (const auto& [relative, reason] : cases) {
        const std::string path = (base / relative).string();
        try {
            writePicture(format().format, noise(8, 8, 1).view(), path);
            ADD_FAILURE() << "no error for " << path;
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()), "Datei \"" + path + "\" kann nicht erstellt werden. " + reason);
        }
    }
    std::vector<std::string> names = folder.names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"datei", "ordner" + std::string(format().extension)}));
}

// Lets the process write files no larger than `bytes`: a write beyond fails with EFBIG,
// as one fails on a full disk with ENOSPC.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    sighandler_t oldHandler_ = SIG_DFL;
};

TEST_P(WritePicture, FailingWriteKeepsTheOldFileAndLeavesNoOther) {
    const std::string path = folder.file(name());
    writeBytes(path, oldContent);
    // Over 64 KiB in every format, more than the file buffers, so that the write fails
    // while the encoder still runs.
    const TestPicture picture = noise(300, 300, 3);
    std::string message;
    {
        FileSizeLimit limit(4096);
        try {
            writePicture(format().format, picture.view(), path);
        } catch (const Error& error) {
            message = error.what();
        }
    }
    EXPECT_EQ(message, "Datei \"" + path + "\" kann nicht geschrieben werden. " + std::strerror(EFBIG));
    EXPECT_EQ(readText(path), oldContent);
    EXPECT_EQ(folder.names(), std::vector<std::string>{name()});
}

TEST_P(WritePicture, EmptyPictureIsRefusedAndNothingWritten) {
    const std::string path = folder.file(name());
    const Pixel pixel = 0xFF000000u;
    for (const auto& [width, height] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{0, 0}}) {
        try {
            writePicture(format().format, PictureView{&pixel, width, height, width}, path);
            ADD_FAILURE() << "no error for " << width << "x" << height;
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), messages::kEmptyPicture);
        }
    }
    EXPECT_TRUE(folder.names().empty());
}

INSTANTIATE_TEST_SUITE_P(Formats, WritePicture, ::testing::Range(0, 4), [](const auto& info) {
    return std::string(kFormats[static_cast<std::size_t>(info.param)].extension + 1);
});

TEST(WritePictureLimits, SizesTheFormatCannotHoldAreRefused) {
    // One row stands for every row (stride 0), so no large picture is needed.
    const std::vector<Pixel> row(65536, 0xFF204060u);
    struct Case {
        ImageFormat format;
        PictureView picture;
        std::string message;  // the start of it: libjpeg adds its own words
    };
    const std::vector<Case> cases = {
        {ImageFormat::Gif, {row.data(), 65536, 1, 0}, messages::kTooLargeForGif},
        {ImageFormat::Gif, {row.data(), 1, 65536, 0}, messages::kTooLargeForGif},
        {ImageFormat::Bmp, {row.data(), 65536, 16384, 0}, messages::kTooLargeForBmp},
        {ImageFormat::Jpeg, {row.data(), 65501, 1, 0}, messages::jpegFailed("")},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        try {
            writePicture(c.format, c.picture, folder.file("gross"));
            ADD_FAILURE() << c.message;
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()).substr(0, c.message.size()), c.message);
        }
    }
    EXPECT_TRUE(folder.names().empty());
}

}  // namespace
}  // namespace varirid
