// The loading thread of the start: the part of its job held back until the go-ahead, and its
// end when the start is left without one (a failure, an exception).
#include "app/LoadingThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace {

struct Steps {
    std::atomic<bool> before{false};
    std::atomic<int> goAhead{-1}; // what WaitForGoAhead answered; -1 before it did
    std::atomic<bool> after{false};
};

void HeldBackJob(LoadingThread& thread, Steps& steps) {
    steps.before = true;
    const bool go = thread.WaitForGoAhead();
    steps.goAhead = go ? 1 : 0;
    if (go)
        steps.after = true;
}

TEST(StartUpLoadingThread, TheHeldBackPartRunsAfterTheGoAhead) {
    Steps steps;
    LoadingThread thread;
    ASSERT_TRUE(thread.Start([&] { HeldBackJob(thread, steps); }));
    thread.GoAhead();
    thread.Wait();
    EXPECT_TRUE(steps.before);
    EXPECT_EQ(steps.goAhead, 1);
    EXPECT_TRUE(steps.after);
}

// A go-ahead given before the job asks for it still counts.
TEST(StartUpLoadingThread, AGoAheadGivenEarlyIsKept) {
    Steps steps;
    LoadingThread thread;
    thread.GoAhead();
    HeldBackJob(thread, steps);
    EXPECT_EQ(steps.goAhead, 1);
    EXPECT_TRUE(steps.after);
}

TEST(StartUpLoadingThread, LeavingWithoutTheGoAheadEndsTheJobBeforeItsHeldBackPart) {
    for (const bool byException : {false, true}) {
        SCOPED_TRACE(byException ? "left by an exception" : "joined");
        Steps steps;
        try {
            LoadingThread thread;
            ASSERT_TRUE(thread.Start([&] { HeldBackJob(thread, steps); }));
            if (byException)
                throw std::runtime_error("the window could not be made");
            thread.Join();
        } catch (const std::runtime_error&) {
        }
        // The thread has ended by now: what it answered is there to read.
        EXPECT_EQ(steps.goAhead, 0);
        EXPECT_FALSE(steps.after);
    }
}

TEST(StartUpLoadingThread, WhatTheJobThrewReachesWaitOnce) {
    LoadingThread thread;
    ASSERT_TRUE(thread.Start([] { throw std::runtime_error("damaged disk"); }));
    EXPECT_THROW(thread.Wait(), std::runtime_error);
    EXPECT_NO_THROW(thread.Wait());
}

} // namespace
