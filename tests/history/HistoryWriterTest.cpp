// The history's writer thread over a store that fails on cue: a full disk
// pauses it and a landed write resumes it, a damaged file is moved aside and
// the check written to the fresh one, a full queue drops without waiting,
// pruning runs once a day and gives way to a waiting check, and the end of
// the program writes what waits. Each thing worth saying is said once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "history/HistoryNotices.h"
#include "history/HistoryWriter.h"
#include "tests/history/HistoryTestSupport.h"

namespace {

using ::testing::ElementsAre;

// What the fake store was asked, and what it answers; shared with the test
// because the writer owns the store.
struct Script {
    std::mutex mutex;
    std::condition_variable released;
    std::vector<std::string> calls;
    std::deque<StoreStatus> appendResults;  // kOk once empty
    StoreOpening opening{StoreStatus::kOk, BrokenReason::kNone, ""};
    StoreOpening renewal{StoreStatus::kOk, BrokenReason::kDamaged, "history.broken-x"};
    std::int64_t rowsToPrune = 0;
    std::optional<std::int64_t> lastPrune;
    bool holdAppend = false;  // Append waits until released
    bool holdPrune = false;   // PruneStep waits until released
    bool holding = false;     // a call is waiting on a hold now

    void Release() {
        const std::lock_guard lock(mutex);
        holdAppend = holdPrune = false;
        released.notify_all();
    }
    std::vector<std::string> Calls() {
        const std::lock_guard lock(mutex);
        return calls;
    }
    bool Holding() {
        const std::lock_guard lock(mutex);
        return holding;
    }
};

class FakeStore : public IHistoryStore {
public:
    explicit FakeStore(std::shared_ptr<Script> script) : m_script(std::move(script)) {}

    StoreOpening Open(std::int64_t) override {
        const std::lock_guard lock(m_script->mutex);
        m_script->calls.emplace_back("open");
        return m_script->opening;
    }
    StoreOpening Renew(std::int64_t) override {
        const std::lock_guard lock(m_script->mutex);
        m_script->calls.emplace_back("renew");
        return m_script->renewal;
    }
    StoreStatus Append(const HistoryBatch& batch) override {
        std::unique_lock lock(m_script->mutex);
        m_script->calls.push_back("append " + std::to_string(batch.probes.front().time));
        WaitWhile(lock, m_script->holdAppend);
        if (m_script->appendResults.empty()) return StoreStatus::kOk;
        const StoreStatus status = m_script->appendResults.front();
        m_script->appendResults.pop_front();
        return status;
    }
    PruneResult PruneStep(const PruneCutoffs&, std::int64_t maxRows) override {
        std::unique_lock lock(m_script->mutex);
        m_script->calls.emplace_back("prune");
        WaitWhile(lock, m_script->holdPrune);
        const std::int64_t removed = std::min(maxRows, m_script->rowsToPrune);
        m_script->rowsToPrune -= removed;
        return {StoreStatus::kOk, removed};
    }
    std::optional<std::int64_t> LastPrune() override {
        const std::lock_guard lock(m_script->mutex);
        return m_script->lastPrune;
    }
    StoreStatus SetLastPrune(std::int64_t time) override {
        const std::lock_guard lock(m_script->mutex);
        m_script->calls.push_back("pruned at " + std::to_string(time));
        m_script->lastPrune = time;
        return StoreStatus::kOk;
    }
    void Close() override {
        const std::lock_guard lock(m_script->mutex);
        m_script->calls.emplace_back("close");
    }

private:
    void WaitWhile(std::unique_lock<std::mutex>& lock, const bool& hold) {
        m_script->holding = hold;
        m_script->released.wait_for(lock, std::chrono::seconds(20), [&] { return !hold; });
        m_script->holding = false;
    }

    std::shared_ptr<Script> m_script;
};

constexpr std::int64_t kStart = 1797126446;

class HistoryWriterTest : public testing::Test {
protected:
    HistoryWriterTest() {
        clock.now = kStart;
        // Pruned just now: no prune unless a test asks for one.
        script->lastPrune = kStart;
    }
    void Start() {
        writer = std::make_unique<CHistoryWriter>(std::make_unique<FakeStore>(script),
                                                  RetentionPolicy{}, std::ref(clock));
    }
    // A batch whose one probe carries the marker as its time.
    static HistoryBatch Batch(std::int64_t marker) {
        HistoryBatch batch;
        batch.probes.push_back(Probe("a", marker, 4));
        return batch;
    }
    void SubmitAndWait(std::int64_t marker) {
        writer->Submit(Batch(marker));
        ASSERT_TRUE(writer->WaitIdleForTesting(10000));
    }
    // Waits until a call is held (bounded).
    void UntilHolding() {
        for (int i = 0; i < 2000 && !script->Holding(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(script->Holding());
    }

    std::shared_ptr<Script> script = std::make_shared<Script>();
    TestClock clock;
    std::unique_ptr<CHistoryWriter> writer;
};

TEST_F(HistoryWriterTest, EachCheckIsOneWriteInTheOrderGiven) {
    Start();
    for (int marker : {1, 2, 3}) writer->Submit(Batch(marker));
    ASSERT_TRUE(writer->WaitIdleForTesting(10000));
    EXPECT_THAT(script->Calls(), ElementsAre("open", "append 1", "append 2", "append 3"));
    EXPECT_EQ(writer->WrittenForTesting(), 3);
    EXPECT_TRUE(writer->TakeNotices().empty());
    writer.reset();
    EXPECT_EQ(script->Calls().back(), "close");
}

// Full: said once, checks dropped without a try for a minute, then tried
// again; a write that lands resumes the history and says so.
TEST_F(HistoryWriterTest, FullDiskPausesSaysSoOnceAndResumesWhenAWriteLands) {
    script->appendResults = {StoreStatus::kFull, StoreStatus::kFull};
    Start();
    SubmitAndWait(1);
    clock.now += 30;
    SubmitAndWait(2);
    clock.now += 31;
    SubmitAndWait(3);
    clock.now += 60;
    SubmitAndWait(4);
    EXPECT_THAT(script->Calls(), ElementsAre("open", "append 1", "append 3", "append 4"));
    EXPECT_THAT(writer->TakeNotices(), ElementsAre(kNoticeDiskFull, kNoticeResumed));
    EXPECT_EQ(writer->DroppedForTesting(), 3);
    EXPECT_EQ(writer->WrittenForTesting(), 1);
}

TEST_F(HistoryWriterTest, DamageFoundByAWriteIsMovedAsideAndTheCheckWrittenAfresh) {
    script->appendResults = {StoreStatus::kBroken};
    Start();
    SubmitAndWait(7);
    EXPECT_THAT(script->Calls(), ElementsAre("open", "append 7", "renew", "append 7"));
    EXPECT_THAT(writer->TakeNotices(), ElementsAre(kNoticeDamagedMovedAside));
    EXPECT_EQ(writer->WrittenForTesting(), 1);
}

struct OpeningCase {
    const char* name;
    BrokenReason reason;
    const char* notice;
};

const OpeningCase kOpeningCases[] = {
    {"Damaged", BrokenReason::kDamaged, kNoticeDamagedMovedAside},
    {"NewerVersion", BrokenReason::kNewerVersion, kNoticeNewerMovedAside},
    {"AnotherProgramsFile", BrokenReason::kForeign, kNoticeForeignMovedAside},
};

class OpeningNoticeTest : public HistoryWriterTest,
                          public testing::WithParamInterface<OpeningCase> {};

TEST_P(OpeningNoticeTest, FileMovedAsideAtTheStartIsSaidOnce) {
    script->opening = {StoreStatus::kOk, GetParam().reason, "history.broken-x"};
    Start();
    SubmitAndWait(1);
    EXPECT_THAT(writer->TakeNotices(), ElementsAre(GetParam().notice));
    SubmitAndWait(2);
    EXPECT_TRUE(writer->TakeNotices().empty());
}

INSTANTIATE_TEST_SUITE_P(Reasons, OpeningNoticeTest, testing::ValuesIn(kOpeningCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HistoryWriterTest, FileThatCannotBeOpenedIsSaidOnceAndTriedAgainAMinuteLater) {
    script->opening = {StoreStatus::kFailed, BrokenReason::kNone, ""};
    Start();
    SubmitAndWait(1);
    clock.now += 59;
    SubmitAndWait(2);
    {
        const std::lock_guard lock(script->mutex);
        script->opening.status = StoreStatus::kOk;
    }
    clock.now += 1;
    SubmitAndWait(3);
    EXPECT_THAT(script->Calls(), ElementsAre("open", "open", "append 3"));
    EXPECT_THAT(writer->TakeNotices(), ElementsAre(kNoticeCannotOpen));
}

// A stalled disk never holds the user-interface thread: Submit returns at
// once, and past the queue's bound drops the newest check.
TEST_F(HistoryWriterTest, FullQueueDropsTheNewestWithoutWaitingAndSaysSoOnce) {
    script->holdAppend = true;
    Start();
    writer->Submit(Batch(0));
    UntilHolding();
    for (std::size_t i = 1; i <= CHistoryWriter::kQueueLimit; ++i)
        EXPECT_TRUE(writer->Submit(Batch(static_cast<std::int64_t>(i))));
    EXPECT_FALSE(writer->Submit(Batch(1000)));
    EXPECT_FALSE(writer->Submit(Batch(1001)));
    EXPECT_THAT(writer->TakeNotices(), ElementsAre(kNoticeOverflow));
    script->Release();
    ASSERT_TRUE(writer->WaitIdleForTesting(10000));
    EXPECT_EQ(writer->WrittenForTesting(),
              static_cast<std::int64_t>(CHistoryWriter::kQueueLimit) + 1);
    EXPECT_EQ(writer->DroppedForTesting(), 2);
}

TEST_F(HistoryWriterTest, PruneRunsInStepsOnceADay) {
    script->lastPrune.reset();
    script->rowsToPrune = 1200;
    Start();
    ASSERT_TRUE(writer->WaitIdleForTesting(10000));
    EXPECT_THAT(script->Calls(), ElementsAre("open", "prune", "prune", "prune", "prune",
                                             "pruned at " + std::to_string(kStart)));
    clock.now += 86399;
    SubmitAndWait(1);
    EXPECT_EQ(script->Calls().back(), "append 1");
    {
        const std::lock_guard lock(script->mutex);
        script->rowsToPrune = 10;
        script->calls.clear();
    }
    clock.now += 1;
    SubmitAndWait(2);
    EXPECT_THAT(script->Calls(), ElementsAre("append 2", "prune", "prune",
                                             "pruned at " + std::to_string(kStart + 86400)));
}

// A check handed over while a prune step runs is written before the next step.
TEST_F(HistoryWriterTest, PruneGivesWayToAWaitingCheck) {
    script->lastPrune.reset();
    script->rowsToPrune = 1000;
    script->holdPrune = true;
    Start();
    UntilHolding();
    writer->Submit(Batch(5));
    script->Release();
    ASSERT_TRUE(writer->WaitIdleForTesting(10000));
    EXPECT_THAT(script->Calls(), ElementsAre("open", "prune", "append 5", "prune", "prune",
                                             "pruned at " + std::to_string(kStart)));
}

TEST_F(HistoryWriterTest, EndOfTheProgramWritesWhatWaits) {
    script->holdAppend = true;
    Start();
    for (int marker = 1; marker <= 5; ++marker) writer->Submit(Batch(marker));
    UntilHolding();
    script->Release();
    writer.reset();
    EXPECT_THAT(script->Calls(), ElementsAre("open", "append 1", "append 2", "append 3", "append 4",
                                             "append 5", "close"));
}

}  // namespace
