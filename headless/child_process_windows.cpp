/*
 * Starts a child on Windows through CreateProcessW, with one command line quoted from the
 * arguments and three pipes as its standard handles. Two threads drain its output and errors while
 * write() feeds its input. The common class keeps handles as integers, which are turned back into
 * handles at each system call. The process handle stays open until release(), so waiting, ending
 * and asking for the status can all use it; finish() calls release() last, after the readers are
 * joined.
 */
#include "headless/child_process.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>

#include "core/error.h"
#include "files/file_path.h"
#include "files/system_error.h"
#include "headless/child_process_system.h"

namespace varirid {

using namespace child_process_system;

namespace {

HANDLE handle(std::intptr_t of) { return reinterpret_cast<HANDLE>(of); }

std::intptr_t held(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

std::wstring wide(const std::string& utf8) { return pathFromUtf8(utf8).wstring(); }

// One argument as the C runtime of the started program splits its command line again.
void appendQuoted(std::wstring& line, const std::wstring& argument) {
    if (!line.empty()) line += L' ';
    // An empty argument goes on to be quoted, as without quotes it would vanish from the line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    // Backslashes are special only before a quote, so each run of them is counted first and
    // written once the next character is known.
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
            // Two for each backslash and one more for the quote itself: \" goes out as \\\".
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        line += argument[i];
    }
    line += L'"';
}

}  // namespace

std::size_t child_process_system::readPipe(std::intptr_t from, char* buffer, std::size_t size) {
    DWORD got = 0;
    // A read fails once the child's end is closed and the pipe is empty; that is the normal end
    // here.
    if (!::ReadFile(handle(from), buffer, static_cast<DWORD>(size), &got, nullptr)) return 0;
    return got;
}

// A child has no group of its own here that could be ended with it.
void child_process_system::endNow(std::intptr_t process) { ::TerminateProcess(handle(process), 1); }

std::optional<std::string> findProgram(const std::string& name) {
    const DWORD size = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring path(size, L'\0');
    // The first call counts the closing null, the second does not: for C:\a they give 5 and 4, and
    // the resize drops the null.
    path.resize(::GetEnvironmentVariableW(L"PATH", path.data(), size));
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(L';', start);
        if (end == std::wstring::npos) end = path.size();
        std::wstring folder = path.substr(start, end - start);
        // Quotes around an entry are not part of the folder's name. The size test keeps a lone
        // quote from making size() - 2 wrap around.
        if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"') folder = folder.substr(1, folder.size() - 2);
        // An empty entry is skipped here, where the POSIX search takes it for the current folder.
        if (!folder.empty()) {
            const std::filesystem::path candidate = std::filesystem::path(folder) / (wide(name) + L".exe");
            std::error_code error;
            // With an error code a folder that cannot be read counts as no match instead of
            // throwing, and the search goes on.
            if (std::filesystem::is_regular_file(candidate, error)) return utf8FromPath(candidate);
        }
        start = end + 1;
    }
    return std::nullopt;
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments) {
    // TRUE makes both ends of every pipe inheritable. Ours is taken out again below, or the child
    // would hold the writing end of its own input and never see it end.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // Its standard input, output and error; the end of each that is ours is not inherited.
    HANDLE reads[3] = {};
    HANDLE writes[3] = {};
    for (int i = 0; i < 3; ++i) {
        if (!::CreatePipe(&reads[i], &writes[i], &inherited, 0)) {
            // The text is made before the handles are closed, which could change the last error.
            const std::string text = "cannot make a pipe: " + systemErrorText(lastSystemError());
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
    // The program's path is passed on its own, so the system does not have to guess it from the
    // line. CreateProcessW may write into the line, hence data() of a string of ours.
    const BOOL started = ::CreateProcessW(wide(program).c_str(), line.data(), nullptr, nullptr, TRUE,
                                          CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &info);
    // Read before the CloseHandle calls can replace it; it means something only when the start
    // failed.
    const unsigned long error = lastSystemError();
    ::CloseHandle(reads[0]);
    ::CloseHandle(writes[1]);
    ::CloseHandle(writes[2]);
    if (!started) {
        ::CloseHandle(writes[0]);
        ::CloseHandle(reads[1]);
        ::CloseHandle(reads[2]);
        throw Error("cannot start " + program + ": " + systemErrorText(error));
    }
    ::CloseHandle(info.hThread);
    process_ = held(info.hProcess);
    noteRunning(process_);
    input_ = held(writes[0]);
    output_ = held(reads[1]);
    errors_ = held(reads[2]);
    errorReader_ = std::thread([this] { readErrors(); });
    reportReader_ = std::thread([this] { readReports(); });
}

bool ChildProcess::write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        DWORD written = 0;
        // WriteFile takes a 32-bit size, so at most 16 MiB are offered at a time: 40 MiB go as 16,
        // 16 and 8.
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, std::size_t{1} << 24));
        if (input_ == kNone || !::WriteFile(handle(input_), bytes, chunk, &written, nullptr)) return false;
        bytes += written;
        size -= written;
    }
    return true;
}

void ChildProcess::closeInput() {
    if (input_ != kNone) ::CloseHandle(handle(input_));
    input_ = kNone;
}

bool ChildProcess::waitFor(std::chrono::milliseconds time) {
    if (exited_) return true;
    if (::WaitForSingleObject(handle(process_), static_cast<DWORD>(time.count())) != WAIT_OBJECT_0) return false;
    // The process has ended by now, so this does not block; it only collects the status.
    return takeEnding(true);
}

bool ChildProcess::takeEnding(bool block) {
    if (exited_) return true;
    if (::WaitForSingleObject(handle(process_), block ? INFINITE : 0) != WAIT_OBJECT_0) return false;
    // Stays 1 if the exit code cannot be had, so that an unknown ending is not taken for success.
    DWORD status = 1;
    ::GetExitCodeProcess(handle(process_), &status);
    exited_ = true;
    // A child ended by terminate() also reads "exit status 1", as that is the code given to it
    // there.
    ending_ = status == 0 ? std::string() : "exit status " + std::to_string(status);
    return true;
}

void ChildProcess::terminate() {
    // Once the exit is taken there is nothing left to end; until release() the handle is still
    // open.
    if (!exited_) ::TerminateProcess(handle(process_), 1);
}

// Its handle stays noted until here: unlike a process id, it names this process alone for
// as long as it is open.
void ChildProcess::release() {
    // Taken off the list before the handle closes, so that endChildrenAtExit() does not find a
    // closed one there.
    noteEnded(process_);
    ::CloseHandle(handle(process_));
    ::CloseHandle(handle(output_));
    ::CloseHandle(handle(errors_));
}

}  // namespace varirid
