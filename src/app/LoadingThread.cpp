#include "app/LoadingThread.h"

#include <utility>

LoadingThread::~LoadingThread() {
    Join();
}

bool LoadingThread::Start(std::function<void()> job) {
    Join();
    job_ = std::move(job);
    failure_ = nullptr;
    thread_ = SDL_CreateThread(&LoadingThread::Run, "loading", this);
    return thread_ != nullptr;
}

void LoadingThread::Join() {
    if (thread_)
        SDL_WaitThread(thread_, nullptr);
    thread_ = nullptr;
}

void LoadingThread::Wait() {
    Join();
    if (std::exception_ptr failure = std::exchange(failure_, nullptr))
        std::rethrow_exception(failure);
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
