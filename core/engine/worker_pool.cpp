/*
 * Runs one task on the caller and on kept workers. Each run publishes its task under mutex_ and
 * raises generation_, by which sleeping workers tell a new run from a spurious wake-up; the caller
 * then waits until running_ falls to 0.
 */
#include "core/engine/worker_pool.h"

#include <chrono>

namespace varirid::engine {

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so no worker misses it between its check and its sleep.
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) thread.join();
}

WorkerPool& WorkerPool::shared() {
    static WorkerPool pool;
    return pool;
}

void WorkerPool::run(int threads, Task task, void* context, Task idle, int idleMilliseconds) {
    std::lock_guard one(runMutex_);
    const int helpers = threads > 1 ? threads - 1 : 0;
    if (helpers > 0) {
        std::lock_guard lock(mutex_);
        while (static_cast<int>(threads_.size()) < helpers) {
            // A new worker gets the generation before the increment below, so it joins this very
            // run.
            threads_.emplace_back(&WorkerPool::work, this, static_cast<int>(threads_.size()), generation_);
        }
        task_ = task;
        context_ = context;
        helpers_ = helpers;
        running_ = helpers;
        ++generation_;
    }
    if (helpers > 0) wake_.notify_all();
    task(context);
    if (helpers > 0) {
        std::unique_lock lock(mutex_);
        const auto done = [this] { return running_ == 0; };
        if (idle == nullptr) {
            finished_.wait(lock, done);
        } else {
            while (!finished_.wait_for(lock, std::chrono::milliseconds(idleMilliseconds), done)) {
                // Released so that workers can count themselves down while idle runs.
                lock.unlock();
                idle(context);
                lock.lock();
            }
        }
    }
}

void WorkerPool::work(int index, uint64_t generation) {
    for (;;) {
        Task task = nullptr;
        void* context = nullptr;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || generation_ != generation; });
            if (stopping_) return;
            generation = generation_;
            // Workers beyond this run's share are not in running_, so they must skip the
            // countdown.
            if (index >= helpers_) continue;
            task = task_;
            context = context_;
        }
        task(context);
        std::lock_guard lock(mutex_);
        if (--running_ == 0) finished_.notify_all();
    }
}

}  // namespace varirid::engine
