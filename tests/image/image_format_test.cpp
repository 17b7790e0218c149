#include "image/image_format.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/error.h"
#include "files/file_path.h"
#include "files/safe_file.h"
#include "tests/image/test_pictures.h"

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

// A backslash separates folders on Windows only; elsewhere it may be part of a file's name.
TEST(ImageFormat, BackslashInAName) {
#ifdef _WIN32
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"C:\\a.b\\bild", ""}, {"C:\\a.b\\bild.png", ".png"}, {"a.b/c.d\\bild", ""}};
#else
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"C:\\a.b\\bild", ".b\\bild"}, {"a\\bild.png", ".png"}};
#endif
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

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.extension; }

class WritePicture : public ::testing::TestWithParam<FormatCase> {
protected:
    const FormatCase& format() const { return GetParam(); }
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

TEST_P(WritePicture, NameBeyondAsciiIsKeptLetterForLetter) {
    const std::string name = "bild_\xC3\xA4\xE2\x82\xAC" + std::string(format().extension);  // bild_ä€
    const std::string path = utf8FromPath(folder.path() / pathFromUtf8(name));
    writePicture(format().format, noise(20, 10, 1).view(), path);
    writePicture(format().format, noise(20, 10, 2).view(), path);
    EXPECT_EQ(folder.names(), std::vector<std::string>{name});
    EXPECT_EQ(readText(path).substr(0, format().magic.size()), format().magic);
}

TEST_P(WritePicture, FileThatCannotBeCreatedNamesPathAndReason) {
    const std::filesystem::path& base = folder.path();
    std::filesystem::create_directory(base / ("ordner" + std::string(format().extension)));
    writeBytes((base / "datei").string(), oldContent);
#ifdef _WIN32
    const int fileAsFolder = ENOENT;  // Windows reports a file in the middle of a path as a missing folder
#else
    const int fileAsFolder = ENOTDIR;
#endif
    const std::vector<std::pair<std::filesystem::path, std::string>> cases = {
        {base / "fehlt" / name(), std::strerror(ENOENT)},
        {base / ("ordner" + std::string(format().extension)), std::strerror(EISDIR)},
        {base / "datei" / name(), std::strerror(fileAsFolder)},
    };
    for (const auto& [where, reason] : cases) {
        const std::string path = utf8FromPath(where);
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

#ifndef _WIN32
// Windows has no limit on the size of the files a process writes, so a failing write is
// tested on POSIX systems only.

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

// A link stays a link: the file it leads to is replaced, or made when it is not there yet.
TEST_P(WritePicture, ThroughALinkTheLinkStaysAndItsFileIsWritten) {
    const std::string extension = format().extension;
    std::filesystem::create_directory(folder.path() / "ziel");
    writeBytes(folder.file("ziel/alt" + extension), oldContent);
    std::filesystem::create_symlink("ziel/alt" + extension, folder.path() / name());
    std::filesystem::create_symlink("ziel/neu" + extension, folder.path() / ("neu" + extension));
    for (const std::string target : {"alt", "neu"}) {
        const auto link = folder.path() / (target == "alt" ? name() : "neu" + extension);
        writePicture(format().format, noise(20, 10, 1).view(), utf8FromPath(link));
        EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(link))) << link;
        EXPECT_EQ(readText(folder.file("ziel/" + target + extension)).substr(0, format().magic.size()),
                  format().magic);
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "ziel")) {
        names.push_back(utf8FromPath(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"alt" + extension, "neu" + extension}));
}

// A FIFO is written into: its reader gets the file's bytes, and it stays a FIFO. BMP's rows
// go bottom first to places in the file, which a FIFO does not have: an error, not a file.
TEST_P(WritePicture, IntoAFifoItsReaderGetsTheFile) {
    const TestPicture picture = noise(20, 10, 1);
    const std::string plain = folder.file("plain" + std::string(format().extension));
    writePicture(format().format, picture.view(), plain);
    const std::string fifo = folder.file(name());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    std::vector<unsigned char> received;
    std::thread reader([&] { received = readBytes(fifo); });
    std::string message;
    try {
        writePicture(format().format, picture.view(), fifo);
    } catch (const Error& error) {
        message = error.what();
        // The reader waits for a writer; one that opens and closes lets it go.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
    reader.join();
    struct stat info{};
    ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    if (format().format == ImageFormat::Bmp) {
        EXPECT_EQ(message, "Datei \"" + fifo + "\" kann nicht geschrieben werden. " + std::strerror(ESPIPE));
    } else {
        EXPECT_EQ(message, "");
        EXPECT_EQ(received, readBytes(plain));
    }
    std::vector<std::string> names = folder.names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{name(), "plain" + std::string(format().extension)}));
}

// A character device of the test's own, with the numbers of /dev/null, is written into and
// stays a device. Making one needs the right to; without it the test is skipped.
TEST_P(WritePicture, IntoADeviceItStaysTheDevice) {
    const std::string device = folder.file(name());
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "cannot make a device here: " << std::strerror(errno);
    }
    writePicture(format().format, noise(20, 10, 1).view(), device);
    struct stat info{};
    ASSERT_EQ(::stat(device.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_EQ(info.st_rdev, makedev(1, 3));
    EXPECT_EQ(folder.names(), std::vector<std::string>{name()});
}

#endif

// Nothing to write may come without data, as from an empty vector.
TEST(SafeFile, EmptyWriteMayComeWithoutData) {
    TempFolder folder;
    const std::string path = folder.file("leer.bin");
    SafeFile file(path);
    file.write(nullptr, 0);
    file.write("ab", 2);
    file.write(nullptr, 0);
    file.commit();
    EXPECT_EQ(readBytes(path), (std::vector<unsigned char>{'a', 'b'}));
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

INSTANTIATE_TEST_SUITE_P(Formats, WritePicture, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.extension + 1); });

TEST(WritePictureLimits, SizesTheFormatCannotHoldAreRefused) {
    // One row stands for every row (stride 0), so no large picture is needed.
    const std::vector<Pixel> row(65536, 0xFF204060u);
    // The texts as the window shows them, figures and all.
    const std::string kGifTooLarge = "Das Bild ist für eine GIF-Datei zu groß (höchstens 65535 Pixel je Seite)";
    const std::string kJpegTooLarge = "Das Bild ist für eine JPEG-Datei zu groß (höchstens 65500 Pixel je Seite)";
    struct Case {
        ImageFormat format;
        PictureView picture;
        std::string message;
    };
    const std::vector<Case> cases = {
        {ImageFormat::Gif, {row.data(), 65536, 1, 0}, kGifTooLarge},
        {ImageFormat::Gif, {row.data(), 1, 65536, 0}, kGifTooLarge},
        {ImageFormat::Bmp, {row.data(), 65536, 16384, 0}, messages::kTooLargeForBmp},
        {ImageFormat::Jpeg, {row.data(), 65501, 1, 0}, kJpegTooLarge},
        {ImageFormat::Jpeg, {row.data(), 1, 65501, 0}, kJpegTooLarge},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        try {
            writePicture(c.format, c.picture, folder.file("gross"));
            ADD_FAILURE() << c.message;
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
        EXPECT_FALSE(formatHolds(c.format, c.picture.width, c.picture.height));
    }
    EXPECT_TRUE(folder.names().empty());
    // The largest sizes each format holds; PNG holds any.
    EXPECT_TRUE(formatHolds(ImageFormat::Gif, 65535, 65535));
    EXPECT_TRUE(formatHolds(ImageFormat::Jpeg, 65500, 65500));
    EXPECT_TRUE(formatHolds(ImageFormat::Bmp, 65535, 16383));
    EXPECT_TRUE(formatHolds(ImageFormat::Png, INT32_MAX, INT32_MAX));
}

}  // namespace
}  // namespace varirid
