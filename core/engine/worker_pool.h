#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace varirid::engine {

// A few threads, started when first needed and kept for later passes, that run one task
// together with the calling thread.
class WorkerPool {
public:
    using Task = void (*)(void* context);

    WorkerPool() = default;
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs task(context) on `threads` threads at once, the calling one among them, and
    // returns when every one of them has returned. One run at a time; others wait. While
    // the calling thread waits for the others it calls idle(context), if given, every
    // idleMilliseconds.
    void run(int threads, Task task, void* context, Task idle = nullptr, int idleMilliseconds = 0);

    static WorkerPool& shared();

private:
    void work(int index, uint64_t generation);

    std::mutex runMutex_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::vector<std::thread> threads_;
    uint64_t generation_ = 0;
    int helpers_ = 0;  // the workers that take part in the current run
    int running_ = 0;
    Task task_ = nullptr;
    void* context_ = nullptr;
    bool stopping_ = false;
};

}  // namespace varirid::engine
