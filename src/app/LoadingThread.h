#pragma once
// A job run on a thread of its own while the caller goes on, such as the game's data loading
// while the window opens. The thread is SDL's: SDL frees what it keeps per thread (its error
// text) when one of its own threads ends, and keeps it for good for any other.
#include <SDL.h>

#include <exception>
#include <functional>

class LoadingThread {
  public:
    LoadingThread() = default;
    ~LoadingThread();
    LoadingThread(const LoadingThread&) = delete;
    LoadingThread& operator=(const LoadingThread&) = delete;

    // Starts `job`; false when no thread could be made, and the job has not run.
    bool Start(std::function<void()> job);
    // Waits for the job to end, if one runs.
    void Join();
    // Waits, then throws what the job threw (once).
    void Wait();

  private:
    static int Run(void* self);

    std::function<void()> job_;
    std::exception_ptr failure_;
    SDL_Thread* thread_ = nullptr;
};
