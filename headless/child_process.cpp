/*
 * Starts a program with its standard input on one pipe and its standard output and error together
 * on another, feeds the first and drains the second. The constructor ends by starting a thread
 * that runs readOutput until the pipe reports its end, so a child that writes much is not held up
 * by a full pipe while it is being fed. That thread and the callers share lastLine_, under mutex_.
 * finish closes the input, waits for the process, joins the thread and records the ending, after
 * which ended_ keeps a closed handle or collected pid from being used again. Windows and POSIX
 * have their own versions of these steps.
 */
#include "child_process.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "error.h"
#include "file_path.h"

namespace varirid {

namespace {

// Keeps the last line that holds more than blanks of what has been read so far.
void takeText(std::string& pending, std::string& last, const char* data, std::size_t size) {
    // A read can end in the middle of a line, so the unfinished tail stays in pending for the next
    // call. With "ab\ncd" and then "ef\r\n", the first call sets last to "ab" and keeps "cd"; the
    // second sets it to "cdef", and the empty piece between \r and \n is skipped as blank.
    pending.append(data, size);
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = pending.find_first_of("\r\n", start);
        if (end == std::string::npos) break;
        const std::string line = pending.substr(start, end - start);
        if (line.find_first_not_of(" \t") != std::string::npos) last = line;
        start = end + 1;
    }
    pending.erase(0, start);
    if (pending.size() > 4096) pending.erase(0, pending.size() - 4096);  // a line without end
}

}  // namespace

// Runs on reader_. pending belongs to this thread alone; the lock is for lastLine_ and is taken
// only after a read has returned, so lastLine() never waits for the child to write something.
void ChildProcess::readOutput() {
    std::string pending;
    char buffer[4096];
    for (;;) {
#ifdef _WIN32
        DWORD got = 0;
        // Once the last writing handle of the pipe is closed, ReadFile fails, and that is the
        // normal way out of this loop.
        if (!::ReadFile(output_, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
#else
        const ssize_t got = ::read(output_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
#endif
        const std::lock_guard lock(mutex_);
        takeText(pending, lastLine_, buffer, static_cast<std::size_t>(got));
    }
    // The child may end without a line break after its last words; what is left in pending then
    // counts as its last line.
    const std::lock_guard lock(mutex_);
    if (pending.find_first_not_of(" \t") != std::string::npos) lastLine_ = pending;
}

std::string ChildProcess::lastLine() const {
    const std::lock_guard lock(mutex_);
    return lastLine_;
}

#ifdef _WIN32

namespace {

std::wstring wide(const std::string& utf8) { return pathFromUtf8(utf8).wstring(); }

// One argument as the C runtime of the started program splits its command line again.
void appendQuoted(std::wstring& line, const std::wstring& argument) {
    // The program is appended first and adds at least a pair of quotes, so an empty line can only
    // mean that this is the first argument. An empty argument has to be written as "" too, or it
    // would vanish and move the ones after it.
    if (!line.empty()) line += L' ';
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    for (std::size_t i = 0;; ++i) {
        // Backslashes are special only in front of a quote, so a run of them is counted before
        // deciding how to write it. Those in C:\a b stay single.
        std::size_t backslashes = 0;
        while (i < argument.size() && argument[i] == L'\\') {
            ++i;
            ++backslashes;
        }
        if (i == argument.size()) {
            line.append(backslashes * 2, L'\\');
            break;
        }
        if (argument[i] == L'"') {
            // Doubled for the backslashes themselves, and one more to escape the quote: a"b
            // becomes "a\"b", and a backslash before the quote makes three.
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        line += argument[i];
    }
    line += L'"';
}

std::string lastErrorText(const char* what) { return std::string(what) + " (Windows error " + std::to_string(::GetLastError()) + ")"; }

}  // namespace

std::optional<std::string> findProgram(const std::string& name) {
    const DWORD size = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring path(size, L'\0');
    // The first call gave the size with the terminating null, while this one returns the length
    // without it; the resize cuts that null off, which would otherwise end up in the last folder's
    // name.
    path.resize(::GetEnvironmentVariableW(L"PATH", path.data(), size));
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(L';', start);
        if (end == std::wstring::npos) end = path.size();
        std::wstring folder = path.substr(start, end - start);
        if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"') folder = folder.substr(1, folder.size() - 2);
        if (!folder.empty()) {
            const std::filesystem::path candidate = std::filesystem::path(folder) / (wide(name) + L".exe");
            // With an error code, a folder that is missing or cannot be read is passed over
            // instead of throwing.
            std::error_code error;
            if (std::filesystem::is_regular_file(candidate, error)) return utf8FromPath(candidate);
        }
        start = end + 1;
    }
    return std::nullopt;
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments) {
    // CreateProcessW hands on only inheritable handles, so both pipes are made inheritable and
    // this process's ends are taken out again below. If the child held a copy of inputWrite,
    // closing ours would not bring its input to an end.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE inputRead = nullptr;
    HANDLE inputWrite = nullptr;
    HANDLE outputRead = nullptr;
    HANDLE outputWrite = nullptr;
    if (!::CreatePipe(&inputRead, &inputWrite, &inherited, 0)) throw Error(lastErrorText("cannot make a pipe"));
    if (!::CreatePipe(&outputRead, &outputWrite, &inherited, 0)) {
        ::CloseHandle(inputRead);
        ::CloseHandle(inputWrite);
        throw Error(lastErrorText("cannot make a pipe"));
    }
    // Our ends stay ours.
    ::SetHandleInformation(inputWrite, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(outputRead, HANDLE_FLAG_INHERIT, 0);
    std::wstring line;
    appendQuoted(line, wide(program));
    for (const std::string& argument : arguments) appendQuoted(line, wide(argument));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inputRead;
    startup.hStdOutput = outputWrite;
    startup.hStdError = outputWrite;
    PROCESS_INFORMATION info{};
    // The command line is passed through data() because CreateProcessW may write into it.
    const BOOL started = ::CreateProcessW(wide(program).c_str(), line.data(), nullptr, nullptr, TRUE,
                                          CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &info);
    // Read before the CloseHandle calls can replace it. The child's ends are closed here whether
    // or not it started: as long as this process held outputWrite, readOutput would never see the
    // end of the pipe.
    const DWORD error = ::GetLastError();
    ::CloseHandle(inputRead);
    ::CloseHandle(outputWrite);
    if (!started) {
        ::CloseHandle(inputWrite);
        ::CloseHandle(outputRead);
        throw Error("cannot start " + program + " (Windows error " + std::to_string(error) + ")");
    }
    ::CloseHandle(info.hThread);
    process_ = info.hProcess;
    input_ = inputWrite;
    output_ = outputRead;
    // Last, because the thread uses output_ at once. mutex_ and lastLine_ are declared after
    // reader_, but they exist by now, as the thread is assigned in the constructor's body.
    reader_ = std::thread([this] { readOutput(); });
}

bool ChildProcess::write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        DWORD written = 0;
        // WriteFile takes a 32-bit size, so large data goes in pieces of at most 16 MiB: 40 MiB as
        // 16, 16 and 8.
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, std::size_t{1} << 24));
        if (input_ == nullptr || !::WriteFile(input_, bytes, chunk, &written, nullptr)) return false;
        bytes += written;
        size -= written;
    }
    return true;
}

void ChildProcess::closeInput() {
    if (input_ != nullptr) ::CloseHandle(input_);
    // Makes a second call harmless and lets a later write return false instead of using a closed
    // handle.
    input_ = nullptr;
}

std::string ChildProcess::finish() {
    if (ended_) return ending_;
    // The order matters: a child that reads to the end of its input would never end while it is
    // open, and output_ may be closed only after the thread that reads from it has been joined.
    closeInput();
    ::WaitForSingleObject(process_, INFINITE);
    // Stays 1 if the exit code cannot be read, so that case is reported as a failure.
    DWORD status = 1;
    ::GetExitCodeProcess(process_, &status);
    ::CloseHandle(process_);
    if (reader_.joinable()) reader_.join();
    ::CloseHandle(output_);
    ended_ = true;
    ending_ = status == 0 ? std::string() : "exit status " + std::to_string(status);
    return ending_;
}

void ChildProcess::terminate() {
    if (!ended_) ::TerminateProcess(process_, 1);
}

#else

std::optional<std::string> findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    const std::string folders = path;
    std::size_t start = 0;
    // Up to and including the size, so that a trailing ':' still yields its empty entry: in
    // "/bin:" the second round starts at 5, the size, and looks in ".".
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";  // empty: here
        const std::string candidate = folder + "/" + name;
        struct stat status{};
        // Folders have execute permission as well, hence the test for a regular file.
        if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments) {
    int input[2];
    int output[2];
    // Close-on-exec keeps the pipes' original descriptors out of the started program; the copies
    // made by dup2 below do not inherit the flag. A child still holding input[1] would never see
    // the end of its own input.
    if (::pipe2(input, O_CLOEXEC) != 0) throw Error("cannot make a pipe: " + std::string(std::strerror(errno)));
    if (::pipe2(output, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(input[0]);
        ::close(input[1]);
        throw Error("cannot make a pipe: " + std::string(std::strerror(error)));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_adddup2(&actions, output[1], 2);
    // This process blocks its stop signals for the thread that takes them, and ignores
    // SIGPIPE and SIGXFSZ; the child starts with none blocked and every one as by default.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Group 0 stands for a new group numbered as the child's own pid. This and the signal settings
    // take effect only through the flags set next.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // Takes the path as it is, without searching the PATH, and returns the error number rather
    // than setting errno. The pointers in argv lead into program and arguments, which outlive the
    // call.
    const int error = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(input[0]);
    ::close(output[1]);
    if (error != 0) {
        ::close(input[1]);
        ::close(output[0]);
        throw Error("cannot start " + program + ": " + std::strerror(error));
    }
    pid_ = pid;
    input_ = input[1];
    output_ = output[0];
    reader_ = std::thread([this] { readOutput(); });
}

bool ChildProcess::write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        if (input_ < 0) return false;
        // May take fewer bytes than offered; the loop goes on with the rest.
        const ssize_t written = ::write(input_, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;  // EPIPE: it reads no more
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void ChildProcess::closeInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
}

std::string ChildProcess::finish() {
    if (ended_) return ending_;
    closeInput();
    int status = 0;
    // waitpid also collects the child. Its pid may then be given to another process, which is why
    // terminate checks ended_ before it sends a signal.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    if (reader_.joinable()) reader_.join();
    ::close(output_);
    ended_ = true;
    // A child ended by a signal has no exit status. After terminate this gives "ended by signal
    // 9", unless the child had already ended by itself.
    if (WIFSIGNALED(status)) {
        ending_ = "ended by signal " + std::to_string(WTERMSIG(status));
    } else if (WEXITSTATUS(status) != 0) {
        ending_ = "exit status " + std::to_string(WEXITSTATUS(status));
    }
    return ending_;
}

void ChildProcess::terminate() {
    if (!ended_) ::kill(pid_, SIGKILL);
}

#endif

ChildProcess::~ChildProcess() {
    // Ended first, so that finish does not wait for the child to complete its work. After an
    // earlier finish both calls do nothing more. The join inside finish has to come before reader_
    // is destroyed, as destroying a joinable thread ends the whole program.
    terminate();
    finish();
}

}  // namespace varirid
