// The check observers: every probe of the ping button, a tick of the schedule
// and a selection reaches them with its kind and outcome, then the check's
// end; a tick inside a check is a check of its own.
#include <gmock/gmock.h>

#include "monitor/CheckObserver.h"
#include "tests/schedule/ScheduleTestSupport.h"

namespace {

using ::testing::ElementsAre;

class RecordingObserver : public ICheckObserver {
public:
    void OnProbe(CheckKind kind, const ProbeOutcome& outcome) override {
        events.push_back(Name(kind) + " " + outcome.host + (outcome.failed ? " down" : " up"));
    }
    void OnCheckEnded(CheckKind kind) override { events.push_back(Name(kind) + " end"); }

    std::vector<std::string> events;

private:
    static std::string Name(CheckKind kind) {
        switch (kind) {
            case CheckKind::kPingRun:
                return "run";
            case CheckKind::kScheduled:
                return "tick";
            case CheckKind::kSelection:
                return "selection";
        }
        return "?";
    }
};

class CheckObserverTest : public ScheduleWindowTest {
protected:
    void StartObserved(const std::vector<std::string>& settings) {
        net.Answers(kAnsweringHost);
        Start(settings);
        dlg.AddCheckObserver(&observer);
    }
    void TearDown() override {
        dlg.RemoveCheckObserver(&observer);
        ScheduleWindowTest::TearDown();
    }
    RecordingObserver observer;
};

TEST_F(CheckObserverTest, EachKindOfCheckReportsItsProbesThenItsEnd) {
    StartObserved(kTwoHosts);
    ClickButton(dlg.m_btnPing);
    Tick();
    EXPECT_THAT(observer.events,
                ElementsAre("run 192.0.2.2 up", "run 192.0.2.1 down", "run end",
                            "tick 192.0.2.2 up", "tick 192.0.2.1 down", "tick end"));
}

TEST_F(CheckObserverTest, SelectionReportsItsOneProbeBeforeTheQuestion) {
    StartObserved(kTwoHosts);
    boxes.answers.push_back(IDCANCEL);
    SelectListItem(dlg.m_listHosts, 1);
    EXPECT_THAT(observer.events, ElementsAre("selection 192.0.2.1 down", "selection end"));
    EXPECT_EQ(boxes.boxes.size(), 1U);
}

TEST_F(CheckObserverTest, EmptyHostListStillEndsItsCheck) {
    StartObserved({});
    ClickButton(dlg.m_btnPing);
    Tick();
    EXPECT_THAT(observer.events, ElementsAre("run end", "tick end"));
}

// A tick that falls due inside the question box runs a check of its own.
TEST_F(CheckObserverTest, TickInsideTheSelectionsQuestionIsACheckOfItsOwn) {
    StartObserved(kTwoHosts);
    boxes.onBox = [&](const MessageBoxRequest&) { Tick(); };
    boxes.answers.push_back(IDCANCEL);
    SelectListItem(dlg.m_listHosts, 1);
    EXPECT_THAT(observer.events,
                ElementsAre("selection 192.0.2.1 down", "selection end", "tick 192.0.2.2 up",
                            "tick 192.0.2.1 down", "tick end"));
}

}  // namespace
