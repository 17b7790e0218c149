/*
 * Starts a child on POSIX systems and handles its pipes, its signals and its end. The constructor
 * spawns it as the leader of a process group of its own and starts two threads that drain its
 * output and its errors, so that it cannot block on a full pipe while write() feeds it. Its status
 * is collected in takeEnding() alone, which waitFor() polls and finish() blocks in. finish()
 * closes the input, takes the status, joins the readers and only then calls release(), because the
 * readers use those descriptors to the end.
 */
#include "headless/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "core/error.h"
#include "files/system_error.h"
#include "headless/child_process_system.h"

extern char** environ;

namespace varirid {

using namespace child_process_system;

namespace {

int fd(std::intptr_t end) { return static_cast<int>(end); }

}  // namespace

std::size_t child_process_system::readPipe(std::intptr_t from, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd(from), buffer, size);
        // A signal that interrupts the read is not the end of the pipe; taking it for one would
        // stop the reader thread early.
        if (got < 0 && errno == EINTR) continue;
        return got < 0 ? 0 : static_cast<std::size_t>(got);
    }
}

void child_process_system::endNow(std::intptr_t process) {
    // A negative number names a process group, and the child's group has its process id as number.
    // Zero is kept out because kill(0) would hit this process's own group.
    if (process > 0) ::kill(-static_cast<pid_t>(process), SIGKILL);
}

std::optional<std::string> findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    const std::string folders = path;
    std::size_t start = 0;
    // With <= an empty last entry still counts: for "/bin:" of size 5 the second round starts at
    // 5, finds no colon and looks in ".".
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";  // empty: here
        const std::string candidate = folder + "/" + name;
        struct stat status{};
        // A directory can pass the X_OK test too, so the file type is asked for first.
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
        // Every end closes on exec. A child that kept the writing end of its own input would never
        // read to its end.
        if (::pipe2(pipes[i], O_CLOEXEC) != 0) {
            // Saved at once, since the close calls below may change errno.
            const int error = errno;
            for (int j = 0; j < i; ++j) {
                ::close(pipes[j][0]);
                ::close(pipes[j][1]);
            }
            throw Error("cannot make a pipe: " + systemErrorText(static_cast<unsigned long>(error)));
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 do not carry the close-on-exec flag, so 0, 1 and 2 stay open in the
    // child.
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
    // Group 0 means a new group numbered like the child; the kill calls on the negated process id
    // rest on this.
    posix_spawnattr_setpgroup(&attributes, 0);
    // The mask, the defaults and the group set above take effect only with their flags.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    std::vector<char*> argv;
    // The pointers lead into `program` and `arguments`, which outlive the call; a null pointer
    // ends the list.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // The error comes back as the result, not in errno.
    const int error = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipes[0][0]);
    ::close(pipes[1][1]);
    ::close(pipes[2][1]);
    // The child's three ends are closed here by now, started or not: a writing end left open in
    // this process would keep the readers from ever seeing the end.
    if (error != 0) {
        ::close(pipes[0][1]);
        ::close(pipes[1][0]);
        ::close(pipes[2][0]);
        throw Error("cannot start " + program + ": " + systemErrorText(static_cast<unsigned long>(error)));
    }
    process_ = pid;
    noteRunning(pid);
    input_ = pipes[0][1];
    output_ = pipes[1][0];
    errors_ = pipes[2][0];
    // The readers use output_ and errors_ at once, so both are set before the threads start.
    errorReader_ = std::thread([this] { readErrors(); });
    reportReader_ = std::thread([this] { readReports(); });
}

bool ChildProcess::write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        if (input_ == kNone) return false;
        // A pipe may take fewer bytes than offered, so the loop goes on with what is left.
        const ssize_t written = ::write(fd(input_), bytes, size);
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
    if (input_ != kNone) ::close(fd(input_));
    // Marks the end as closed, so that finish() after an earlier closeInput() does not close a
    // number that may belong to another file by then.
    input_ = kNone;
}

bool ChildProcess::waitFor(std::chrono::milliseconds time) {
    // No handle to wait on with a time limit: its status is asked for every few milliseconds.
    const auto until = std::chrono::steady_clock::now() + time;
    for (;;) {
        // Asked before the clock is read, so a time of 0 still makes one check.
        if (takeEnding(false)) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) return false;
        // The last sleep is cut to the time left: 12 ms are slept as about 5, 5 and 2.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::milliseconds(5)));
    }
}

bool ChildProcess::takeEnding(bool block) {
    if (exited_) return true;
    int status = 0;
    pid_t got = -1;
    do {
        got = ::waitpid(static_cast<pid_t>(process_), &status, block ? 0 : WNOHANG);
    } while (got < 0 && errno == EINTR);
    // Only WNOHANG gives 0: the child still runs.
    if (got == 0) return false;
    exited_ = true;
    // Taken now, its number may be another process's soon.
    noteEnded(process_);
    if (got < 0) return true;  // taken by the system already (SIGCHLD ignored): nothing known
    // A status of 0 matches neither branch and leaves ending_ empty, which finish() returns as
    // success.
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
    if (!ended_) ::kill(-static_cast<pid_t>(process_), SIGKILL);
}

void ChildProcess::release() {
    ::close(fd(output_));
    ::close(fd(errors_));
}

}  // namespace varirid
