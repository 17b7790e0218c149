// Stands in for ffmpeg.exe in the Windows builds' film tests, as the shell script beside it
// does elsewhere: FAKE_FFMPEG "fail" refuses at once with a line of its own (and a blank
// one after it, which is no message), "die" reads a little and ends with status 9 as if
// killed; anything else writes what it reads into the
// file its last argument names (after "file:") and reports the frames that makes on its
// standard output, as -progress does, but "error" also writes an error line, "short"
// reports two frames too few, "empty" writes no file and "silent" neither a file nor a
// report, each ending with status 0. (No "stall" or "hang": the stop tests send signals.)
// With FAKE_FFMPEG_ARGS set, it writes its arguments there, one a line.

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
    if (const char* record = std::getenv("FAKE_FFMPEG_ARGS"); record != nullptr && *record != '\0') {
        std::FILE* list = std::fopen(record, "wb");
        if (list == nullptr) return 4;
        for (int i = 1; i < argc; ++i) std::fprintf(list, "%s\n", argv[i]);
        std::fclose(list);
    }
    if (how == "fail") {
        std::fputs("Unknown encoder 'libx264'\n \n", stderr);
        return 1;
    }
    char buffer[1 << 16];
    if (how == "die") {
        std::fread(buffer, 1, 1000, stdin);
        std::fputs("about to be killed\n", stderr);
        std::fflush(stderr);
        std::_Exit(9);
    }
    long long frameBytes = 4;
    for (int i = 1; i + 1 < argc; ++i) {
        int width = 0;
        int height = 0;
        if (std::strcmp(argv[i], "-video_size") == 0 && std::sscanf(argv[i + 1], "%dx%d", &width, &height) == 2) {
            frameBytes = 4LL * width * height;
        }
    }
    std::string target = argv[argc - 1];
    if (target.rfind("file:", 0) == 0) target.erase(0, 5);
    const bool writes = how != "empty" && how != "silent";
    std::FILE* out = writes ? std::fopen(target.c_str(), "wb") : nullptr;
    if (writes && out == nullptr) return 2;
    long long bytes = 0;
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) {
        if (out != nullptr) std::fwrite(buffer, 1, got, out);
        bytes += static_cast<long long>(got);
    }
    if (out != nullptr && std::fclose(out) != 0) return 3;
    if (how == "silent") return 0;
    std::printf("frame=%lld\nprogress=end\n", bytes / frameBytes - (how == "short" ? 2 : 0));
    if (how == "error") std::fprintf(stderr, "Error writing trailer of %s: No space left on device\n", argv[argc - 1]);
    return 0;
}
