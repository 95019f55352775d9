// Tests of work on a thread of its own: its error and its count handed back,
// its cancel (the hook asked again until the work has ended) and its end
// when the object goes.
#include "app/core/BackgroundWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(BackgroundWork, TheErrorAndTheCountComeBackToTheWaitingThread)
{
    struct Case
    {
        const char* name;
        bool fails;
    };
    for (const Case c : {Case{"ends normally", false}, Case{"fails", true}}) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> endedCalled{false};
        std::thread::id workThread;
        TBackgroundWork work(
            [&](TBackgroundWork& self) {
                workThread = std::this_thread::get_id();
                self.SetCount(41);
                self.SetCount(42);
                if (c.fails)
                    throw EMirvaneError("Erreur de lecture");
            },
            [&] { endedCalled = true; });
        EXPECT_FALSE(work.Ended());
        work.Start();
        work.Wait();
        EXPECT_TRUE(work.Ended());
        EXPECT_TRUE(endedCalled);
        EXPECT_NE(workThread, std::this_thread::get_id());
        EXPECT_EQ(work.Count(), 42u);
        EXPECT_FALSE(work.CancelRequested());
        if (c.fails) {
            ASSERT_TRUE(work.Error());
            try {
                std::rethrow_exception(work.Error());
            } catch (const EMirvaneError& e) {
                EXPECT_EQ(e.Message(), "Erreur de lecture");
            }
        } else {
            EXPECT_FALSE(work.Error());
        }
    }
}

TEST(BackgroundWork, CancelIsAskedAgainUntilTheWorkEnds)
{
    // The work notices nothing by itself: only the third call of the hook
    // lets it end (as a statement that a cancel reached too early).
    std::atomic<int> hookCalls{0};
    TBackgroundWork work([&](TBackgroundWork& self) {
        while (hookCalls < 3)
            std::this_thread::yield();
        self.CheckCancelled();
    });
    work.SetCancelHook([&] { ++hookCalls; });
    work.Start();
    work.CancelAndWait(1);
    EXPECT_TRUE(work.Ended());
    EXPECT_TRUE(work.CancelRequested());
    EXPECT_GE(hookCalls, 3);
    ASSERT_TRUE(work.Error());
    EXPECT_THROW(std::rethrow_exception(work.Error()), EOperationCancelled);

    // Once ended, a cancel reaches the hook no more.
    const int calls = hookCalls;
    work.Cancel();
    EXPECT_EQ(hookCalls, calls);
}

TEST(BackgroundWork, DestroyingARunningWorkCancelsItAndWaits)
{
    std::atomic<bool> stopped{false};
    {
        TBackgroundWork work([&](TBackgroundWork& self) {
            while (!self.CancelRequested())
                std::this_thread::yield();
            stopped = true;
        });
        work.Start();
    }
    EXPECT_TRUE(stopped);
}
