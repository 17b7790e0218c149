#include "files/file_path.h"

#include <sys/stat.h>

namespace varirid {

const std::string_view kFolderSeparators = "/";

std::string caseFoldedFileName(std::string name) { return name; }

std::FILE* openFile(const std::string& utf8Path, const char* mode) { return std::fopen(utf8Path.c_str(), mode); }

bool isStandardOutput(const std::string& utf8Path) {
    // By name even when standard output is closed: a write there then fails as the
    // program's own standard output does, rather than creating a file of that name.
    for (const char* name : {"-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        if (utf8Path == name) return true;
    }
    struct stat out{};
    struct stat named{};
    return ::fstat(1, &out) == 0 && ::stat(utf8Path.c_str(), &named) == 0 && out.st_dev == named.st_dev &&
           out.st_ino == named.st_ino;
}

}  // namespace varirid
