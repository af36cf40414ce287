#pragma once
// A job run on a thread of its own while the caller goes on, such as the game's data loading
// while the window opens. The thread is SDL's: SDL frees what it keeps per thread (its error
// text) when one of its own threads ends, and keeps it for good for any other.
//
// A job may hold part of its work back until the caller lets it go on (`WaitForGoAhead`,
// `GoAhead`): the start-up opens the game's sound only once the window, the renderer and the
// controller are made, since SDL keeps state that those change without a lock (its hints), and
// opening sound devices reads it.
#include <SDL.h>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>

class LoadingThread {
  public:
    LoadingThread() = default;
    ~LoadingThread();
    LoadingThread(const LoadingThread&) = delete;
    LoadingThread& operator=(const LoadingThread&) = delete;

    // Starts `job`; false when no thread could be made, and the job has not run.
    bool Start(std::function<void()> job);
    // Waits for the job to end, if one runs. A job still waiting for the go-ahead is told to
    // stop instead, so joining never waits for a go-ahead that will not come (a start that
    // fails or throws before giving it).
    void Join();
    // Waits, then throws what the job threw (once).
    void Wait();

    // Lets the job go on past `WaitForGoAhead`.
    void GoAhead();
    // For the job: true once the caller has called `GoAhead`; false when the thread is being
    // joined without it, and the job should end.
    bool WaitForGoAhead();

  private:
    enum class Gate { Closed, Open, Stopped };
    static int Run(void* self);

    std::function<void()> job_;
    std::exception_ptr failure_;
    SDL_Thread* thread_ = nullptr;
    std::mutex gateMutex_;
    std::condition_variable gateChanged_;
    Gate gate_ = Gate::Closed;
};
