// Blocking work on a worker thread: the caller's wait is painted and
// bounded, abandoned work runs to its end owning what it touches, and
// abandoned workers cannot pile up.
#include "platform/base/WorkerCall.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "platform/base/BlockingWait.h"

namespace {

class WorkerCallTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooked_ = 0;
        insideWait_ = true;
        SetBlockingWaitHook([] {
            ++hooked_;
            insideWait_ = insideWait_ && InBlockingWait();
        });
    }
    void TearDown() override {
        SetBlockingWaitHook(nullptr);
        // Every worker this test left is released by now; give them time to end.
        for (int i = 0; i < 200 && WorkersRunning() != 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(WorkersRunning(), 0);
    }

    static int hooked_;
    static bool insideWait_;
};

int WorkerCallTest::hooked_ = 0;
bool WorkerCallTest::insideWait_ = true;

TEST_F(WorkerCallTest, WorkThatEndsInTimeIsDone) {
    int result = 0;
    EXPECT_TRUE(RunOnWorker([&result] { result = 42; }, 5000));
    EXPECT_EQ(result, 42);
}

TEST_F(WorkerCallTest, WorkPastTheLimitIsAbandonedWhileTheWaitRepaints) {
    auto release = std::make_shared<std::promise<void>>();
    auto written = std::make_shared<int>(0);
    // The work owns its shares: it outlives the call that gave up on it.
    EXPECT_FALSE(RunOnWorker(
        [written, gate = release->get_future().share()] {
            gate.wait();
            *written = 1;
        },
        300));
    EXPECT_GT(hooked_, 1) << "the wait did not repaint";
    EXPECT_TRUE(insideWait_) << "timer ticks were not held back during the wait";
    EXPECT_EQ(WorkersRunning(), 1);
    release->set_value();
}

TEST_F(WorkerCallTest, AbandonedWorkersCannotPileUp) {
    std::promise<void> release;
    const std::shared_future<void> gate = release.get_future().share();
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(RunOnWorker([gate] { gate.wait(); }, 20));
    EXPECT_EQ(WorkersRunning(), 4);
    bool ran = false;
    EXPECT_FALSE(RunOnWorker([&ran] { ran = true; }, 5000));
    EXPECT_FALSE(ran) << "a fifth worker started";
    release.set_value();
}

}  // namespace
