// Stands in for ffmpeg.exe in the Windows builds' film tests, as the shell script beside it
// does elsewhere: FAKE_FFMPEG "fail" refuses at once with a line of its own, "die" reads a
// little and ends with status 9 as if killed, anything else writes what it reads into the
// file its last argument names (after "file:").

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    const char* mode = std::getenv("FAKE_FFMPEG");
    const std::string how = mode != nullptr ? mode : "";
    _setmode(_fileno(stdin), _O_BINARY);
    if (how == "fail") {
        std::fputs("Unknown encoder 'libx264'\n", stderr);
        return 1;
    }
    char buffer[1 << 16];
    if (how == "die") {
        std::fread(buffer, 1, 1000, stdin);
        std::fputs("about to be killed\n", stderr);
        std::fflush(stderr);
        std::_Exit(9);
    }
    std::string target = argv[argc - 1];
    if (target.rfind("file:", 0) == 0) target.erase(0, 5);
    std::FILE* out = std::fopen(target.c_str(), "wb");
    if (out == nullptr) return 2;
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) std::fwrite(buffer, 1, got, out);
    return std::fclose(out) == 0 ? 0 : 3;
}
