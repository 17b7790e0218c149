#include "headless/child_process.h"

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
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "core/error.h"
#include "files/file_path.h"

namespace varirid {

namespace {

bool holdsText(std::string_view line) { return line.find_first_not_of(" \t") != std::string_view::npos; }

// The children that run now, for endChildrenAtExit(): their process ids (on Windows, their
// process handles), each in a slot of its own; a program runs one or two at a time.
std::atomic<std::intptr_t> runningChildren[4];

void noteRunning(std::intptr_t child) {
    for (auto& slot : runningChildren) {
        std::intptr_t none = 0;
        if (slot.compare_exchange_strong(none, child)) return;
    }
}

void noteEnded(std::intptr_t child) {
    for (auto& slot : runningChildren) {
        std::intptr_t was = child;
        if (slot.compare_exchange_strong(was, 0)) return;
    }
}

// Hands every complete line of what has been read so far to `take`, keeping the rest.
template <class Take>
void takeLines(std::string& pending, const char* data, std::size_t size, Take&& take) {
    pending.append(data, size);
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = pending.find_first_of("\r\n", start);
        if (end == std::string::npos) break;
        take(std::string_view(pending).substr(start, end - start));
        start = end + 1;
    }
    pending.erase(0, start);
    if (pending.size() > 4096) pending.erase(0, pending.size() - 4096);  // a line without end
}

// The keys a report may hold: a program that makes up new ones without end grows nothing.
constexpr std::size_t kMostReportKeys = 256;

// Reads `from` to its end, line by line, handing each line to `take` under `mutex`; a last
// line without its end counts as a line.
template <class Handle, class Take>
void readLines(Handle from, std::mutex& mutex, Take&& take) {
    std::string pending;
    char buffer[4096];
    for (;;) {
#ifdef _WIN32
        DWORD got = 0;
        if (!::ReadFile(from, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
#else
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
#endif
        const std::lock_guard lock(mutex);
        takeLines(pending, buffer, static_cast<std::size_t>(got), take);
    }
    const std::lock_guard lock(mutex);
    if (!pending.empty()) take(std::string_view(pending));
}

}  // namespace

void ChildProcess::readErrors() {
    readLines(errors_, mutex_, [this](std::string_view line) {
        if (holdsText(line)) lastLine_ = line;
    });
}

void ChildProcess::readReports() {
    readLines(output_, mutex_, [this](std::string_view line) {
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || equals == 0) return;
        const std::string key(line.substr(0, equals));
        if (reports_.size() >= kMostReportKeys && reports_.count(key) == 0) return;
        reports_[key] = line.substr(equals + 1);
    });
}

std::string ChildProcess::lastLine() const {
    const std::lock_guard lock(mutex_);
    return lastLine_;
}

std::string ChildProcess::reported(const std::string& key) const {
    const std::lock_guard lock(mutex_);
    const auto found = reports_.find(key);
    return found == reports_.end() ? std::string() : found->second;
}

bool ChildProcess::waitFor(std::chrono::milliseconds time) {
#ifdef _WIN32
    if (exited_) return true;
    if (::WaitForSingleObject(process_, static_cast<DWORD>(time.count())) != WAIT_OBJECT_0) return false;
    return takeEnding(true);
#else
    // No handle to wait on with a time limit: its status is asked for every few milliseconds.
    const auto until = std::chrono::steady_clock::now() + time;
    for (;;) {
        if (takeEnding(false)) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::milliseconds(5)));
    }
#endif
}

std::string ChildProcess::finish() {
    if (ended_) return ending_;
    closeInput();
    takeEnding(true);
    // Its output ends with it, and with whatever of its group still holds the pipes.
    if (errorReader_.joinable()) errorReader_.join();
    if (reportReader_.joinable()) reportReader_.join();
#ifdef _WIN32
    noteEnded(reinterpret_cast<std::intptr_t>(process_));
    ::CloseHandle(process_);
    ::CloseHandle(output_);
    ::CloseHandle(errors_);
#else
    ::close(output_);
    ::close(errors_);
#endif
    ended_ = true;
    return ending_;
}

#ifdef _WIN32

namespace {

std::wstring wide(const std::string& utf8) { return pathFromUtf8(utf8).wstring(); }

// One argument as the C runtime of the started program splits its command line again.
void appendQuoted(std::wstring& line, const std::wstring& argument) {
    if (!line.empty()) line += L' ';
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    for (std::size_t i = 0;; ++i) {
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
    path.resize(::GetEnvironmentVariableW(L"PATH", path.data(), size));
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(L';', start);
        if (end == std::wstring::npos) end = path.size();
        std::wstring folder = path.substr(start, end - start);
        if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"') folder = folder.substr(1, folder.size() - 2);
        if (!folder.empty()) {
            const std::filesystem::path candidate = std::filesystem::path(folder) / (wide(name) + L".exe");
            std::error_code error;
            if (std::filesystem::is_regular_file(candidate, error)) return utf8FromPath(candidate);
        }
        start = end + 1;
    }
    return std::nullopt;
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // Its standard input, output and error; the end of each that is ours is not inherited.
    HANDLE reads[3] = {};
    HANDLE writes[3] = {};
    for (int i = 0; i < 3; ++i) {
        if (!::CreatePipe(&reads[i], &writes[i], &inherited, 0)) {
            const std::string text = lastErrorText("cannot make a pipe");
            for (int j = 0; j < i; ++j) {
                ::CloseHandle(reads[j]);
                ::CloseHandle(writes[j]);
            }
            throw Error(text);
        }
        ::SetHandleInformation(i == 0 ? writes[i] : reads[i], HANDLE_FLAG_INHERIT, 0);
    }
    std::wstring line;
    appendQuoted(line, wide(program));
    for (const std::string& argument : arguments) appendQuoted(line, wide(argument));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = reads[0];
    startup.hStdOutput = writes[1];
    startup.hStdError = writes[2];
    PROCESS_INFORMATION info{};
    const BOOL started = ::CreateProcessW(wide(program).c_str(), line.data(), nullptr, nullptr, TRUE,
                                          CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &info);
    const DWORD error = ::GetLastError();
    ::CloseHandle(reads[0]);
    ::CloseHandle(writes[1]);
    ::CloseHandle(writes[2]);
    if (!started) {
        ::CloseHandle(writes[0]);
        ::CloseHandle(reads[1]);
        ::CloseHandle(reads[2]);
        throw Error("cannot start " + program + " (Windows error " + std::to_string(error) + ")");
    }
    ::CloseHandle(info.hThread);
    process_ = info.hProcess;
    noteRunning(reinterpret_cast<std::intptr_t>(process_));
    input_ = writes[0];
    output_ = reads[1];
    errors_ = reads[2];
    errorReader_ = std::thread([this] { readErrors(); });
    reportReader_ = std::thread([this] { readReports(); });
}

bool ChildProcess::write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, std::size_t{1} << 24));
        if (input_ == nullptr || !::WriteFile(input_, bytes, chunk, &written, nullptr)) return false;
        bytes += written;
        size -= written;
    }
    return true;
}

void ChildProcess::closeInput() {
    if (input_ != nullptr) ::CloseHandle(input_);
    input_ = nullptr;
}

bool ChildProcess::takeEnding(bool block) {
    if (exited_) return true;
    if (::WaitForSingleObject(process_, block ? INFINITE : 0) != WAIT_OBJECT_0) return false;
    DWORD status = 1;
    ::GetExitCodeProcess(process_, &status);
    exited_ = true;
    ending_ = status == 0 ? std::string() : "exit status " + std::to_string(status);
    return true;
}

void ChildProcess::terminate() {
    if (!exited_) ::TerminateProcess(process_, 1);
}

void endChildrenAtExit() {
    for (auto& slot : runningChildren) {
        if (const std::intptr_t child = slot.load(); child != 0) ::TerminateProcess(reinterpret_cast<HANDLE>(child), 1);
    }
}

#else

std::optional<std::string> findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    const std::string folders = path;
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";  // empty: here
        const std::string candidate = folder + "/" + name;
        struct stat status{};
        if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments) {
    // Its standard input, output and error.
    int pipes[3][2];
    for (int i = 0; i < 3; ++i) {
        if (::pipe2(pipes[i], O_CLOEXEC) != 0) {
            const int error = errno;
            for (int j = 0; j < i; ++j) {
                ::close(pipes[j][0]);
                ::close(pipes[j][1]);
            }
            throw Error("cannot make a pipe: " + std::string(std::strerror(error)));
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipes[0][0], 0);
    posix_spawn_file_actions_adddup2(&actions, pipes[1][1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipes[2][1], 2);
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
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipes[0][0]);
    ::close(pipes[1][1]);
    ::close(pipes[2][1]);
    if (error != 0) {
        ::close(pipes[0][1]);
        ::close(pipes[1][0]);
        ::close(pipes[2][0]);
        throw Error("cannot start " + program + ": " + std::strerror(error));
    }
    pid_ = pid;
    noteRunning(pid);
    input_ = pipes[0][1];
    output_ = pipes[1][0];
    errors_ = pipes[2][0];
    errorReader_ = std::thread([this] { readErrors(); });
    reportReader_ = std::thread([this] { readReports(); });
}

bool ChildProcess::write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        if (input_ < 0) return false;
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

bool ChildProcess::takeEnding(bool block) {
    if (exited_) return true;
    int status = 0;
    pid_t got = -1;
    do {
        got = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got == 0) return false;
    exited_ = true;
    // Taken now, its number may be another process's soon.
    noteEnded(pid_);
    if (got < 0) return true;  // taken by the system already (SIGCHLD ignored): nothing known
    if (WIFSIGNALED(status)) {
        ending_ = "ended by signal " + std::to_string(WTERMSIG(status));
    } else if (WEXITSTATUS(status) != 0) {
        ending_ = "exit status " + std::to_string(WEXITSTATUS(status));
    }
    return true;
}

// The whole group: a program that left a process of its own holding the pipes would
// otherwise keep a write, and the reading of its output, waiting.
void ChildProcess::terminate() {
    if (!ended_) ::kill(-pid_, SIGKILL);
}

void endChildrenAtExit() {
    for (auto& slot : runningChildren) {
        if (const std::intptr_t child = slot.load(); child > 0) ::kill(-static_cast<pid_t>(child), SIGKILL);
    }
}

#endif

ChildProcess::~ChildProcess() {
    terminate();
    finish();
}

}  // namespace varirid
