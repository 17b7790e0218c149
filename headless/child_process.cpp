#include "headless/child_process.h"

#include <atomic>
#include <string_view>

#include "headless/child_process_system.h"

namespace varirid {

using namespace child_process_system;

namespace {

bool holdsText(std::string_view line) { return line.find_first_not_of(" \t") != std::string_view::npos; }

// The children that run now, for endChildrenAtExit(): their process ids (on Windows, their
// process handles), each in a slot of its own; a program runs one or two at a time.
std::atomic<std::intptr_t> runningChildren[4];

}  // namespace

void child_process_system::noteRunning(std::intptr_t process) {
    for (auto& slot : runningChildren) {
        std::intptr_t none = 0;
        if (slot.compare_exchange_strong(none, process)) return;
    }
}

void child_process_system::noteEnded(std::intptr_t process) {
    for (auto& slot : runningChildren) {
        std::intptr_t was = process;
        if (slot.compare_exchange_strong(was, 0)) return;
    }
}

void endChildrenAtExit() {
    for (auto& slot : runningChildren) {
        if (const std::intptr_t child = slot.load(); child != 0) endNow(child);
    }
}

namespace {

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
template <class Take>
void readLines(std::intptr_t from, std::mutex& mutex, Take&& take) {
    std::string pending;
    char buffer[4096];
    for (;;) {
        const std::size_t got = readPipe(from, buffer, sizeof buffer);
        if (got == 0) break;
        const std::lock_guard lock(mutex);
        takeLines(pending, buffer, got, take);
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

std::string ChildProcess::finish() {
    if (ended_) return ending_;
    closeInput();
    takeEnding(true);
    // Its output ends with it, and with whatever of its group still holds the pipes.
    if (errorReader_.joinable()) errorReader_.join();
    if (reportReader_.joinable()) reportReader_.join();
    release();
    ended_ = true;
    return ending_;
}

ChildProcess::~ChildProcess() {
    // Ended first, so that finish does not wait for the child to complete its work. After an
    // earlier finish both calls do nothing more. The join inside finish has to come before reader_
    // is destroyed, as destroying a joinable thread ends the whole program.
    terminate();
    finish();
}

}  // namespace varirid
