#include "files/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/error.h"
#include "files/file_path.h"
#include "tests/image/test_pictures.h"

namespace varirid {
namespace {

using namespace varirid::testing;

std::string readText(const std::string& path) {
    const auto bytes = readBytes(path);
    return {bytes.begin(), bytes.end()};
}

std::vector<std::string> sortedNames(const TempFolder& folder) {
    std::vector<std::string> names = folder.names();
    std::sort(names.begin(), names.end());
    return names;
}

void writeText(SafeFile& file, const std::string& text) { file.write(text.data(), text.size()); }

// The files of a group stay under their temporary names until the group's commit: the
// targets are as they were while any of them is still being completed.
TEST(CommitGroup, PutsItsFilesInPlaceOnlyByItsCommit) {
    TempFolder folder;
    const std::string first = folder.file("erste.bin");
    const std::string second = folder.file("zweite.bin");
    writeBytes(first, "alt");
    SafeFile a(first);
    SafeFile b(second);
    {
        CommitGroup group;
        writeText(a, "neu 1");
        a.commit();
        writeText(b, "neu 2");
        b.commit();
        EXPECT_EQ(readText(first), "alt");
        EXPECT_FALSE(std::filesystem::exists(pathFromUtf8(second)));
        group.commit();
    }
    EXPECT_EQ(readText(first), "neu 1");
    EXPECT_EQ(readText(second), "neu 2");
    EXPECT_EQ(sortedNames(folder), (std::vector<std::string>{"erste.bin", "zweite.bin"}));
}

// A group left without its commit, as when the last of its files fails, puts nothing in
// place, also a file gone before the group; and a file committed after the group is put
// in place at once again.
TEST(CommitGroup, WithoutItsCommitNothingIsPutInPlaceOrLeft) {
    TempFolder folder;
    const std::string first = folder.file("erste.bin");
    const std::string second = folder.file("zweite.bin");
    writeBytes(first, "alt");
    {
        SafeFile a(first);
        CommitGroup group;
        writeText(a, "neu 1");
        a.commit();
        {
            SafeFile gone(second);
            writeText(gone, "neu 2");
            gone.commit();
        }
        group.commit();  // puts `a` in place, and nothing of `gone`
        EXPECT_EQ(readText(first), "neu 1");
    }
    EXPECT_EQ(sortedNames(folder), (std::vector<std::string>{"erste.bin"}));
    {
        SafeFile a(first);
        SafeFile b(second);
        CommitGroup group;
        writeText(a, "neuer");
        a.commit();
        writeText(b, "nie");  // b fails; the group's commit never comes
    }
    EXPECT_EQ(readText(first), "neu 1");
    EXPECT_EQ(sortedNames(folder), (std::vector<std::string>{"erste.bin"}));
    SafeFile later(first);
    writeText(later, "danach");
    later.commit();
    EXPECT_EQ(readText(first), "danach");
}

// Standard output is written where it stands, whatever names it: after what is there, and
// never replaced by another file. Standard output is a file of the test's own meanwhile.
TEST(SafeFile, StandardOutputIsWrittenWhereItStands) {
    TempFolder folder;
    const std::string out = folder.file("ausgabe.bin");
    const std::string other = folder.file("andere.bin");
    writeBytes(other, "x");
    std::fflush(stdout);
#ifdef _WIN32
    const int saved = ::_dup(1);
    const int fd = ::_wopen(pathFromUtf8(out).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
    ::_dup2(fd, 1);
    ::_close(fd);
    ::_write(1, "vorher ", 7);
#else
    const int saved = ::dup(1);
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 1);
    ::close(fd);
    if (::write(1, "vorher ", 7) != 7) ADD_FAILURE() << std::strerror(errno);
#endif
    const bool outIsOut = isStandardOutput(out);
    const bool otherIsOut = isStandardOutput(other);
    const bool dashIsOut = isStandardOutput("-");
    std::string error;
    try {
        SafeFile file(out);
        writeText(file, "danach");
        file.commit();
    } catch (const Error& e) {
        error = e.what();
    }
    std::fflush(stdout);
#ifdef _WIN32
    ::_dup2(saved, 1);
    ::_close(saved);
#else
    ::dup2(saved, 1);
    ::close(saved);
#endif
    EXPECT_TRUE(outIsOut);
    EXPECT_FALSE(otherIsOut);
    EXPECT_TRUE(dashIsOut);
    EXPECT_EQ(error, "");
    EXPECT_EQ(readText(out), "vorher danach");
    EXPECT_EQ(sortedNames(folder), (std::vector<std::string>{"andere.bin", "ausgabe.bin"}));
}

// A temporary name that a file holds already (left by an earlier process with this id, or
// another program's) is stepped over, never written into: here the next twenty names.
TEST(SafeFile, ATakenTemporaryNameIsSteppedOverAndItsFileLeftAlone) {
    TempFolder folder;
    const std::string path = folder.file("ziel.bin");
    std::string probe;
    {
        const SafeFile first(path);  // not committed: its temporary file goes with it
        probe = first.writtenPath();
    }
    // ".varirid-<process id>-<number>.tmp", the number counting up.
    const std::size_t dash = probe.rfind('-');
    const std::size_t dot = probe.rfind(".tmp");
    ASSERT_NE(dash, std::string::npos);
    ASSERT_EQ(dot, probe.size() - 4);
    const std::string stem = probe.substr(0, dash + 1);
    const unsigned long number = std::stoul(probe.substr(dash + 1, dot - dash - 1));
    std::vector<std::string> taken;
    for (unsigned long k = number + 1; k <= number + 20; ++k) {
        taken.push_back(stem + std::to_string(k) + ".tmp");
        writeBytes(taken.back(), "fremd");
    }
    SafeFile file(path);
    EXPECT_EQ(file.writtenPath(), stem + std::to_string(number + 21) + ".tmp");
    writeText(file, "neu");
    file.commit();
    EXPECT_EQ(readText(path), "neu");
    for (const std::string& name : taken) EXPECT_EQ(readText(name), "fremd") << name;
}

#ifndef _WIN32
// A file that is replaced keeps the permissions it had, with its set-id and sticky bits,
// whatever the umask; a new one gets 0666 less the umask. The file is written under another
// name first, made with the usual permissions, so that only what commit() sets gives the
// old ones back.
TEST(SafeFile, AReplacedFileKeepsItsPermissions) {
    const mode_t saved = ::umask(027);
    TempFolder folder;
    for (const mode_t mode : {0600, 0640, 0755, 0444, 0604, 04755, 02750, 01777, 06711}) {
        SCOPED_TRACE(mode);
        const std::string path = folder.file("alt.bin");
        writeBytes(path, "alt");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        SafeFile file(path);
        writeText(file, "neu");
        file.commit();
        struct stat info{};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode);
        EXPECT_EQ(readText(path), "neu");
        std::filesystem::remove(pathFromUtf8(path));
    }
    const std::string fresh = folder.file("neu.bin");
    SafeFile file(fresh);
    writeText(file, "neu");
    file.commit();
    struct stat info{};
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    ::umask(saved);
}

// A loop of links names no file: the system's reason, and both links stay links.
TEST(SafeFile, ALoopOfLinksFailsWithTheSystemsReason) {
    TempFolder folder;
    std::filesystem::create_symlink("b.png", folder.path() / "a.png");
    std::filesystem::create_symlink("a.png", folder.path() / "b.png");
    const std::string path = folder.file("a.png");
    try {
        SafeFile file(path);
        file.commit();
        ADD_FAILURE() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()), "Datei \"" + path + "\" kann nicht erstellt werden. " + std::strerror(ELOOP));
    }
    for (const char* name : {"a.png", "b.png"}) {
        EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(folder.path() / name))) << name;
    }
    EXPECT_EQ(sortedNames(folder), (std::vector<std::string>{"a.png", "b.png"}));
}

struct GaveUp {};
int checks = 0;
// A check that ends the wait on its third call.
void giveUpOnTheThird() {
    if (++checks == 3) throw GaveUp{};
}

class FifoWait : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
        checks = 0;
        setWaitCheck(giveUpOnTheThird);
    }
    void TearDown() override { setWaitCheck(nullptr); }

    TempFolder folder;
    const std::string fifo = folder.file("fifo");
};

// No reader opens the FIFO: the open waits, asking the check, until the check ends it.
TEST_F(FifoWait, TheOpenWaitsForAReaderUntilTheCheckEndsIt) {
    EXPECT_THROW(SafeFile file(fifo), GaveUp);
    EXPECT_EQ(checks, 3);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"fifo"});
}

// A reader that takes nothing: the write waits once the FIFO is full, until the check ends it.
TEST_F(FifoWait, AWriteIntoAFullFifoWaitsUntilTheCheckEndsIt) {
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0) << std::strerror(errno);
    const std::vector<unsigned char> bytes(4 << 20, 'v');
    EXPECT_THROW(
        {
            SafeFile file(fifo);
            file.write(bytes.data(), bytes.size());
            file.commit();
        },
        GaveUp);
    EXPECT_EQ(checks, 3);
    ::close(reader);
}

// A reader that comes late and reads slowly gets every byte: the open waits for it, and
// writes that the FIFO takes only in part go on where they ended.
TEST_F(FifoWait, AReaderThatComesLateGetsEveryByte) {
    setWaitCheck(nullptr);
    std::vector<unsigned char> bytes(1 << 20);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7 + i / 251);
    std::vector<unsigned char> received;
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::FILE* in = std::fopen(fifo.c_str(), "rb");
        ASSERT_NE(in, nullptr);
        unsigned char chunk[1000];
        std::size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) received.insert(received.end(), chunk, chunk + n);
        std::fclose(in);
    });
    SafeFile file(fifo);
    EXPECT_TRUE(file.writesDirectly());
    file.write(bytes.data(), 1000);
    file.write(bytes.data() + 1000, bytes.size() - 1000);
    file.commit();
    reader.join();
    EXPECT_EQ(received, bytes);
}
#endif

}  // namespace
}  // namespace varirid
