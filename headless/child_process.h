#pragma once

// Another program run beside this one, fed through its standard input: started straight from
// its path and its arguments, never through a shell, so no name given to it can become a
// command.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace varirid {

// The full path of `name` in a folder of the PATH (on Windows, `name`.exe), or nothing.
std::optional<std::string> findProgram(const std::string& name);

// Ends every child still running, with its process group (on Windows, itself), for a
// program that ends at once, by a second stop signal, before their owners can end them.
void endChildrenAtExit();

class ChildProcess {
public:
    // Starts `program` with `arguments` after its name. Its standard input is a pipe from
    // this process; what it writes on its standard output and on its standard error is read
    // by threads of ours: of its error output the last line is kept, of its standard output
    // every "key=value" line (a report such as ffmpeg's -progress), the last value of each
    // key. It has its own process group (on Windows, its own Ctrl-C), so a Ctrl-C on the
    // terminal reaches this process, which ends it. Throws varirid::Error when it cannot be
    // started.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments);
    // A child still running is ended at once and waited for.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Writes to its standard input; false when it reads no more (it ended, or closed it).
    bool write(const void* data, std::size_t size);
    // Closes its standard input: it reads to the end of what was written.
    void closeInput();
    // Waits at most `time` for it to end; true once it has. A caller that may give up on a
    // child that never ends waits in such steps before finish().
    bool waitFor(std::chrono::milliseconds time);
    // Closes its standard input and waits for it to end: "" when it ended with status 0,
    // otherwise how it ended ("exit status 1", "ended by signal 9").
    std::string finish();
    // Ends it at once, with every process of its group (on Windows, itself), without
    // waiting for it; a write in another thread then returns false.
    void terminate();
    // The last line it wrote on its standard error that was not empty; complete once it
    // has ended.
    std::string lastLine() const;
    // The last value it gave `key` in a line "key=value" on its standard output, or "";
    // complete once it has ended.
    std::string reported(const std::string& key) const;

private:
    void readErrors();
    void readReports();
    // Takes how it ended, if it has (with `block`, once it has); true when taken.
    bool takeEnding(bool block);
    // Lets go of the process and of our ends of its output pipes, once it has ended and
    // its output is read.
    void release();

    // The process and our ends of its pipes, as the system names them: on POSIX systems
    // its process id and file descriptors, on Windows its handles; kNone for none.
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t process_ = kNone;
    std::intptr_t input_ = kNone;
    std::intptr_t output_ = kNone;
    std::intptr_t errors_ = kNone;
    bool exited_ = false;  // its status is taken
    bool ended_ = false;   // finish() has run
    std::string ending_;
    std::thread errorReader_;
    std::thread reportReader_;
    mutable std::mutex mutex_;
    std::string lastLine_;
    std::map<std::string, std::string> reports_;
};

}  // namespace varirid
