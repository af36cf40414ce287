/*
 * Runs one job at a time on an SDL thread, with a gate at which the job can pause until its owner
 * lets it go on. Start first joins any earlier job. What the job throws is caught on its thread
 * and handed over by Wait, which reads it only after the join.
 */
#include "app/LoadingThread.h"

#include <utility>

LoadingThread::~LoadingThread() {
    Join();
}

bool LoadingThread::Start(std::function<void()> job) {
    Join();
    job_ = std::move(job);
    failure_ = nullptr;
    {
        // Closed again before the thread exists, so a go-ahead for an earlier job cannot let this
        // one through.
        std::lock_guard<std::mutex> lock(gateMutex_);
        gate_ = Gate::Closed;
    }
    thread_ = SDL_CreateThread(&LoadingThread::Run, "loading", this);
    return thread_ != nullptr;
}

void LoadingThread::Join() {
    if (!thread_)
        return;
    {
        std::lock_guard<std::mutex> lock(gateMutex_);
        // A go-ahead already given stands, and the job then runs to its end.
        if (gate_ == Gate::Closed)
            gate_ = Gate::Stopped;
    }
    gateChanged_.notify_all();
    SDL_WaitThread(thread_, nullptr);
    thread_ = nullptr;
}

void LoadingThread::Wait() {
    Join();
    if (std::exception_ptr failure = std::exchange(failure_, nullptr))
        std::rethrow_exception(failure);
}

void LoadingThread::GoAhead() {
    {
        std::lock_guard<std::mutex> lock(gateMutex_);
        if (gate_ == Gate::Closed)
            gate_ = Gate::Open;
    }
    gateChanged_.notify_all();
}

bool LoadingThread::WaitForGoAhead() {
    std::unique_lock<std::mutex> lock(gateMutex_);
    gateChanged_.wait(lock, [this] { return gate_ != Gate::Closed; });
    return gate_ == Gate::Open;
}

int LoadingThread::Run(void* self) {
    auto* thread = static_cast<LoadingThread*>(self);
    try {
        thread->job_();
    } catch (...) {
        thread->failure_ = std::current_exception();
    }
    return 0;
}
