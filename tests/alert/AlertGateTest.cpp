// The alert gate over a clock the tests move: hosts' states from their
// probes with the thresholds, flapping, reminders, quiet hours across
// midnight and across the changes of daylight saving time, and a host list
// that is reloaded or loses a host.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "alert/AlertGate.h"
#include "tests/alert/AlertTestSupport.h"

namespace {

// Gives Describe its word for each kind; the return after the switch covers a value outside the
// three named kinds.
const char* KindWord(AlertEventKind kind) {
    switch (kind) {
        case AlertEventKind::kDown:
            return "down";
        case AlertEventKind::kUp:
            return "up";
        case AlertEventKind::kReminder:
            return "remind";
    }
    return "?";
}

// "down a" / "up a 20m" / "remind a 45m", a summary in "summary[...]".
std::string Describe(const AlertBatch& batch) {
    std::ostringstream out;
    out << (batch.quietSummary ? "summary[" : "[");
    for (std::size_t i = 0; i < batch.events.size(); ++i) {
        const AlertEvent& e = batch.events[i];
        out << (i ? ", " : "") << KindWord(e.kind) << " " << e.host;
        if (e.kind != AlertEventKind::kDown) out << " " << e.downSeconds / 60 << "m";
    }
    out << "]";
    return out.str();
}

// One check: when it runs (UTC), each probe as host and '+' (answered) or
// '-' (failed), and what the channel then hears.
struct Check {
    // Read by Utc() as a UTC time; the scenario's zone decides only the local time that goes with
    // it.
    const char* utc;
    std::vector<const char*> probes;  // "a-", "b+"
    // One Describe string per batch delivered at EndCheck, in delivery order; empty when the check
    // tells nothing.
    std::vector<std::string> heard;
};

struct Scenario {
    const char* name;
    // The time zone held for the whole scenario; quiet hours are judged in its local time.
    const char* zone;
    AlertRules rules;
    std::vector<Check> checks;
};

// A null from or to leaves that quiet-hours bound at its AlertRules default.
AlertRules Rules(int downAfter, int upAfter, int remind = 0, const char* from = nullptr,
                 const char* to = nullptr) {
    AlertRules rules;
    rules.downAfter = downAfter;
    rules.upAfter = upAfter;
    rules.remindMinutes = remind;
    // A table's clock text is well formed; a slip fails the case, not the run.
    if (from) rules.quietFrom = ParseClockTime(from).value();
    if (to) rules.quietTo = ParseClockTime(to).value();
    return rules;
}

class AlertGateScenarioTest : public testing::TestWithParam<Scenario> {};

// Each check feeds its probes in table order and then ends as a scheduled check.
TEST_P(AlertGateScenarioTest, ChannelHearsExactlyTheChanges) {
    const Scenario& s = GetParam();
    // Held for the whole test, so the gate's local times follow the scenario's zone.
    const ScopedTimeZone zone(s.zone);
    FakeAlertClock clock;
    CAlertGate gate(clock);
    gate.SetRules(s.rules);
    RecordingChannel channel;
    gate.AddChannel(&channel);
    for (const Check& check : s.checks) {
        clock.now = Utc(check.utc);
        // "a-" is host a, failed: the host is all but the last character, and that character says
        // answered or failed.
        for (const std::string probe : check.probes) {
            ProbeOutcome outcome;
            outcome.host = probe.substr(0, probe.size() - 1);
            // Every probe gets the same address; only failures get a failure line.
            outcome.address = "192.0.2.1";
            outcome.failed = probe.back() == '-';
            if (outcome.failed) outcome.failureLine = "ERR TimeOut [10060]\t";
            gate.OnProbe(outcome);
        }
        // Clearing here keeps only what this EndCheck delivers, whatever came before it.
        channel.batches.clear();
        gate.EndCheck(AlertSource::kScheduled);
        std::vector<std::string> heard;
        heard.reserve(channel.batches.size());
        for (const AlertBatch& batch : channel.batches) heard.push_back(Describe(batch));
        EXPECT_EQ(heard, check.heard) << "at " << check.utc;
    }
}

using V = std::vector<std::string>;

// Across midnight with quiet hours 22:00 to 06:00, a's down at 21:30 is told at once. Three later
// changes are held: b's down at 23:00, b's answer at 01:00 (120 minutes down) and a's answer at
// 05:59 (21:30 to 05:59, 509 minutes). At 06:00, no longer quiet, they come as one summary in the
// order they happened, followed by that check's own new down for a. a's reminder then comes at
// 07:00, 60 minutes after that down, not at 06:30.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, AlertGateScenarioTest,
    testing::Values(
        Scenario{"UnknownToDownIsToldUnknownToUpIsNot",
                 "UTC",
                 Rules(1, 1),
                 {{"2024-03-05 09:00", {"a-", "b+"}, V{"[down a]"}},
                  {"2024-03-05 09:15", {"a-", "b+"}, V{}},
                  {"2024-03-05 09:30", {"a+", "b-"}, V{"[up a 30m, down b]"}}}},
        Scenario{"DownAfterThreeCountsFromTheFirstFailure",
                 "UTC",
                 Rules(3, 1),
                 {{"2024-03-05 09:00", {"a-"}, V{}},
                  {"2024-03-05 09:15", {"a-"}, V{}},
                  {"2024-03-05 09:30", {"a-"}, V{"[down a]"}},
                  {"2024-03-05 09:45", {"a+"}, V{"[up a 45m]"}}}},
        Scenario{"AnAnswerBreaksTheRunOfFailures",
                 "UTC",
                 Rules(2, 1),
                 {{"2024-03-05 09:00", {"a-"}, V{}},
                  {"2024-03-05 09:15", {"a+"}, V{}},
                  {"2024-03-05 09:30", {"a-"}, V{}},
                  {"2024-03-05 09:45", {"a-"}, V{"[down a]"}}}},
        Scenario{"UpAfterTwoCountsDowntimeToTheFirstAnswer",
                 "UTC",
                 Rules(1, 2),
                 {{"2024-03-05 09:00", {"a-"}, V{"[down a]"}},
                  {"2024-03-05 09:15", {"a+"}, V{}},
                  {"2024-03-05 09:30", {"a+"}, V{"[up a 15m]"}}}},
        Scenario{"FlappingWithThresholdsOfTwoTellsNothing",
                 "UTC",
                 Rules(2, 2),
                 {{"2024-03-05 09:00", {"a+"}, V{}},
                  {"2024-03-05 09:01", {"a+"}, V{}},
                  {"2024-03-05 09:02", {"a-"}, V{}},
                  {"2024-03-05 09:03", {"a+"}, V{}},
                  {"2024-03-05 09:04", {"a-"}, V{}},
                  {"2024-03-05 09:05", {"a+"}, V{}}}},
        Scenario{"FlappingWithThresholdsOfOneTellsEachChange",
                 "UTC",
                 Rules(1, 1),
                 {{"2024-03-05 09:00", {"a+"}, V{}},
                  {"2024-03-05 09:01", {"a-"}, V{"[down a]"}},
                  {"2024-03-05 09:02", {"a+"}, V{"[up a 1m]"}},
                  {"2024-03-05 09:03", {"a-"}, V{"[down a]"}}}},
        Scenario{"RemindersWhileDownOnlyForHostsProbedAgain",
                 "UTC",
                 Rules(1, 1, 30),
                 {{"2024-03-05 09:00", {"a-", "b-"}, V{"[down a, down b]"}},
                  {"2024-03-05 09:15", {"a-", "b-"}, V{}},
                  {"2024-03-05 09:30", {"a-"}, V{"[remind a 30m]"}},
                  {"2024-03-05 09:45", {"a-", "b-"}, V{"[remind b 45m]"}},
                  {"2024-03-05 10:00", {"a-", "b-"}, V{"[remind a 60m]"}},
                  {"2024-03-05 10:05", {"a+", "b-"}, V{"[up a 65m]"}}}},
        Scenario{"QuietHoursAcrossMidnightHoldThenSummarise",
                 "UTC",
                 Rules(1, 1, 60, "22:00", "06:00"),
                 {{"2024-03-05 21:30", {"a-"}, V{"[down a]"}},
                  {"2024-03-05 23:00", {"a-", "b-"}, V{}},
                  {"2024-03-06 01:00", {"a-", "b+"}, V{}},
                  {"2024-03-06 05:59", {"a+", "b+"}, V{}},
                  {"2024-03-06 06:00",
                   {"a-", "b+"},
                   V{"summary[down b, up b 120m, up a 509m]", "[down a]"}},
                  {"2024-03-06 06:30", {"a-"}, V{}},
                  {"2024-03-06 07:00", {"a-"}, V{"[remind a 60m]"}}}},
        // 31 March 2024: 02:00 CET becomes 03:00 CEST; the hours are local.
        Scenario{"QuietHoursOverTheSpringChange",
                 "Europe/Berlin",
                 Rules(1, 1, 0, "01:30", "02:30"),
                 {{"2024-03-31 00:15", {"a+"}, V{}},  // 01:15 CET
                  {"2024-03-31 00:45", {"a-"}, V{}},  // 01:45 CET, quiet
                  {"2024-03-31 01:05", {"a+"}, V{"summary[down a]", "[up a 20m]"}}}},  // 03:05
        // 27 October 2024: 03:00 CEST becomes 02:00 CET; 02:00-02:59 runs twice.
        Scenario{"QuietHoursOverTheAutumnChange",
                 "Europe/Berlin",
                 Rules(1, 1, 0, "02:15", "02:45"),
                 {{"2024-10-27 00:20", {"a-"}, V{}},                   // 02:20 CEST, quiet
                  {"2024-10-27 00:50", {"a-"}, V{"summary[down a]"}},  // 02:50 CEST
                  {"2024-10-27 01:20", {"a+"}, V{}},                   // 02:20 CET, quiet again
                  {"2024-10-27 01:50", {"a+"}, V{"summary[up a 60m]"}}}}),  // 02:50 CET
    [](const testing::TestParamInfo<Scenario>& info) { return info.param.name; });

// Members are built in declaration order: the UTC zone first, then the clock, which gate{clock}
// needs to exist already. Probe sends an outcome with no address or failure line.
class AlertGateTest : public testing::Test {
protected:
    void Probe(const std::string& host, bool answered) {
        ProbeOutcome outcome;
        outcome.host = host;
        outcome.failed = !answered;
        gate.OnProbe(outcome);
    }

    const ScopedTimeZone zone{"UTC"};
    FakeAlertClock clock;
    CAlertGate gate{clock};
    RecordingChannel channel;
};

// a stays listed and down, so its second failure is no change. b left the list and came back
// unknown, so the same failure is news again, and only b is told.
TEST_F(AlertGateTest, AHostThatStaysInTheListKeepsItsStateOneThatGoesLosesIt) {
    gate.AddChannel(&channel);
    gate.SetHosts({"a", "b"});
    Probe("a", false);
    Probe("b", false);
    gate.EndCheck(AlertSource::kPingRun);
    gate.SetHosts({"a"});  // b removed
    EXPECT_EQ(gate.StateOf("a"), HostState::kDown);
    EXPECT_EQ(gate.StateOf("b"), HostState::kUnknown);
    gate.SetHosts({"a", "b"});  // b added back: a new host, not yet judged
    EXPECT_EQ(gate.StateOf("b"), HostState::kUnknown);
    channel.batches.clear();
    Probe("a", false);
    Probe("b", false);
    gate.EndCheck(AlertSource::kPingRun);
    ASSERT_EQ(channel.batches.size(), 1U);
    EXPECT_EQ(Describe(channel.batches[0]), "[down b]");
}

// Quiet from 0 to 60 is 00:00 to 01:00 UTC, so both downs at 00:10 are held. The 01:10 check, with
// no probes at all, releases the summary, which keeps only b because a left the list in between.
TEST_F(AlertGateTest, ChangesHeldInQuietHoursForARemovedHostAreDropped) {
    AlertRules rules;
    rules.quietFrom = 0;
    rules.quietTo = 60;
    gate.SetRules(rules);
    gate.AddChannel(&channel);
    gate.SetHosts({"a", "b"});
    clock.now = Utc("2024-03-05 00:10");
    Probe("a", false);
    Probe("b", false);
    gate.EndCheck(AlertSource::kScheduled);
    gate.SetHosts({"b"});
    clock.now = Utc("2024-03-05 01:10");
    gate.EndCheck(AlertSource::kScheduled);
    ASSERT_EQ(channel.batches.size(), 1U);
    EXPECT_EQ(Describe(channel.batches[0]), "summary[down b]");
}

// The history's record: every change as judged, inside the quiet hours as
// they happen (the channels hear only the summary afterwards), never a
// reminder, each with the state it left.
TEST_F(AlertGateTest, TheChangeListenerHearsEveryChangeAsJudgedQuietHoursOrNot) {
    // Reminders come every minute, with quiet hours from 00:00 to 01:00. The channel hears batch
    // 0, the summary at 01:10, and batch 1, a reminder at 01:12 of a down since 00:50: 22 minutes.
    gate.SetRules(Rules(1, 1, 1, "00:00", "01:00"));
    gate.AddChannel(&channel);
    RecordingChannel changes;
    gate.SetChangeListener(&changes);
    const auto check = [&](const char* utc, bool answered) {
        clock.now = Utc(utc);
        Probe("a", answered);
        gate.EndCheck(AlertSource::kScheduled);
    };
    check("2024-03-05 00:10", false);  // quiet: held from the channels
    check("2024-03-05 00:40", true);
    check("2024-03-05 00:50", false);
    check("2024-03-05 01:10", false);  // after the quiet hours: the summary
    check("2024-03-05 01:12", false);  // a reminder
    ASSERT_THAT(channel.batches, testing::SizeIs(2));
    EXPECT_EQ(Describe(channel.batches[1]), "[remind a 22m]");
    // since is in wall seconds; subtracting midnight and dividing by 60 gives the minute of the
    // day, 10 for the 00:10 failure.
    std::vector<std::string> heard;
    for (const AlertBatch& batch : changes.batches) {
        ASSERT_FALSE(batch.quietSummary);
        for (const AlertEvent& e : batch.events) {
            heard.push_back(std::string(KindWord(e.kind)) + " from " +
                            (e.from == HostState::kUp     ? "up"
                             : e.from == HostState::kDown ? "down"
                                                          : "unknown") +
                            " since " +
                            std::to_string((e.since.wall - Utc("2024-03-05 00:00")) / 60));
        }
    }
    EXPECT_THAT(heard, testing::ElementsAre("down from unknown since 10", "up from down since 40",
                                            "down from up since 50"));
    // With the listener removed, a's answer at 01:20 reaches only the channel: a third batch
    // there, while the listener still has three.
    gate.SetChangeListener(nullptr);
    check("2024-03-05 01:20", true);
    EXPECT_THAT(channel.batches, testing::SizeIs(3));
    EXPECT_THAT(changes.batches, testing::SizeIs(3));
}

// a is listed twice but counted once, or up would be 2. c, never probed, is unknown, and under the
// default rules one answer and one failure already make a up and b down.
TEST_F(AlertGateTest, CountsCoverTheListedHostsWithTheirStates) {
    gate.SetHosts({"a", "b", "c", "a"});
    Probe("a", true);
    Probe("b", false);
    gate.EndCheck(AlertSource::kPingRun);
    const HostCounts counts = gate.CountStates();
    EXPECT_EQ(counts.up, 1U);
    EXPECT_EQ(counts.down, 1U);
    EXPECT_EQ(counts.unknown, 1U);
}

// The down event's since is the failed probe's time, 09:00, and its at is the EndCheck time 40
// seconds later, whose local seconds field reads 40 in UTC. The up event's downSeconds, 900, runs
// from since, not from at.
TEST_F(AlertGateTest, EventsCarryTheHostsAddressFailureAndTimes) {
    gate.AddChannel(&channel);
    clock.now = Utc("2024-03-05 09:00");
    ProbeOutcome outcome;
    outcome.host = "web";
    outcome.address = "192.0.2.7";
    outcome.failed = true;
    outcome.failureLine = "ERR TimeOut [10060]\t";
    gate.OnProbe(outcome);
    clock.now = Utc("2024-03-05 09:00") + 40;
    gate.EndCheck(AlertSource::kSelection);
    // A later probe that can't resolve keeps the address known before.
    clock.now = Utc("2024-03-05 09:15");
    outcome.address.clear();
    outcome.failed = false;
    gate.OnProbe(outcome);
    gate.EndCheck(AlertSource::kScheduled);
    ASSERT_EQ(channel.batches.size(), 2U);
    const AlertBatch& down = channel.batches[0];
    EXPECT_EQ(down.source, AlertSource::kSelection);
    ASSERT_EQ(down.events.size(), 1U);
    EXPECT_EQ(down.events[0].address, "192.0.2.7");
    EXPECT_EQ(down.events[0].failureLine, "ERR TimeOut [10060]\t");
    EXPECT_EQ(down.events[0].since.wall, Utc("2024-03-05 09:00"));
    EXPECT_EQ(down.events[0].at.wall, Utc("2024-03-05 09:00") + 40);
    EXPECT_EQ(down.events[0].at.local.tm_sec, 40);
    const AlertEvent& up = channel.batches[1].events.at(0);
    EXPECT_EQ(up.kind, AlertEventKind::kUp);
    EXPECT_EQ(up.address, "192.0.2.7");
    EXPECT_EQ(up.failureLine, "");
    EXPECT_EQ(up.downSeconds, 15 * 60);
}

// Two failures under downAfter 3 tell nothing. The run is kept when the rules change, so the third
// failure meets the new threshold of 2 and a goes down.
TEST_F(AlertGateTest, NewThresholdsApplyToTheRunAlreadyCounted) {
    AlertRules rules;
    rules.downAfter = 3;
    gate.SetRules(rules);
    gate.AddChannel(&channel);
    Probe("a", false);
    Probe("a", false);
    gate.EndCheck(AlertSource::kPingRun);
    EXPECT_TRUE(channel.batches.empty());
    rules.downAfter = 2;
    gate.SetRules(rules);
    Probe("a", false);
    gate.EndCheck(AlertSource::kPingRun);
    ASSERT_EQ(channel.batches.size(), 1U);
    EXPECT_EQ(Describe(channel.batches[0]), "[down a]");
}

// The channel is removed before any delivery, so the remaining channel alone gets the one batch
// from a's failure.
TEST_F(AlertGateTest, ARemovedChannelHearsNothingMore) {
    RecordingChannel other;
    gate.AddChannel(&channel);
    gate.AddChannel(&other);
    gate.RemoveChannel(&channel);
    Probe("a", false);
    gate.EndCheck(AlertSource::kPingRun);
    EXPECT_TRUE(channel.batches.empty());
    EXPECT_EQ(other.batches.size(), 1U);
}

// A channel that changes the channels while it is told: the one it removes
// (and ends) is not called after, the one it adds hears from the next batch.
TEST_F(AlertGateTest, ChannelsChangedDuringADeliveryTakeEffectAtOnce) {
    // Added before doomed, so it is told first. On that first Deliver it removes doomed, frees it
    // and adds channel; it does nothing on later batches because doomed is then null. The gate
    // must not call the freed doomed, and channel hears nothing of a's batch, only b's.
    class Rearranging : public IAlertChannel {
    public:
        Rearranging(CAlertGate& gate, RecordingChannel& added) : m_gate(gate), m_added(added) {}
        void Deliver(const AlertBatch&) override {
            if (!doomed) return;
            m_gate.RemoveChannel(doomed.get());
            doomed.reset();
            m_gate.AddChannel(&m_added);
        }
        // Owned by this channel, so freeing it inside Deliver shows in the test as a null pointer.
        std::unique_ptr<RecordingChannel> doomed = std::make_unique<RecordingChannel>();

    private:
        CAlertGate& m_gate;
        RecordingChannel& m_added;
    };
    Rearranging first(gate, channel);
    gate.AddChannel(&first);
    gate.AddChannel(first.doomed.get());
    Probe("a", false);
    gate.EndCheck(AlertSource::kPingRun);
    EXPECT_EQ(first.doomed, nullptr);
    EXPECT_TRUE(channel.batches.empty());
    Probe("b", false);
    gate.EndCheck(AlertSource::kPingRun);
    ASSERT_EQ(channel.batches.size(), 1U);
    EXPECT_EQ(channel.batches[0].events[0].host, "b");
}

// Accepted: one or two hour digits from 0 to 23, a colon, then exactly two minute digits from 00
// to 59; 6:05 is 6*60+5 = 365. Anything else, such as a leading space, 24:00 or 123:00, gives
// nullopt. Formatting pads the hour to two digits and shows kNoTime as no text.
TEST(AlertRulesTest, ClockTimesParseOnlyAsHoursAndMinutesOfADay) {
    struct Case {
        const char* text = nullptr;
        std::optional<int> minutes;
    };
    const Case cases[] = {{"00:00", 0},
                          {"6:05", 365},
                          {"23:59", 1439},
                          {"24:00", std::nullopt},
                          {"12:60", std::nullopt},
                          {"1200", std::nullopt},
                          {"", std::nullopt},
                          {" 6:05", std::nullopt},
                          {"06:5", std::nullopt},
                          {"123:00", std::nullopt},
                          {"ab:cd", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(ParseClockTime(c.text), c.minutes) << c.text;
    EXPECT_EQ(FormatClockTime(365), "06:05");
    EXPECT_EQ(FormatClockTime(AlertRules::kNoTime), "");
}

// The range includes from and excludes to. When from is past to, it wraps through midnight, so
// 22:00 to 06:00 covers 22:00 and 05:59 but not 06:00 or 21:59. Equal ends cover no time, and
// kNoTime as from leaves 00:30 not quiet. Only the hour and minute of the tm are set.
TEST(AlertRulesTest, QuietHoursIncludeTheirStartAndWrapPastMidnight) {
    struct Case {
        int from, to, hour, minute;
        bool quiet;
    };
    const Case cases[] = {
        {22 * 60, 6 * 60, 22, 0, true}, {22 * 60, 6 * 60, 5, 59, true},
        {22 * 60, 6 * 60, 6, 0, false}, {22 * 60, 6 * 60, 21, 59, false},
        {1 * 60, 2 * 60, 1, 30, true},  {1 * 60, 2 * 60, 2, 0, false},
        {5 * 60, 5 * 60, 5, 0, false},  {AlertRules::kNoTime, 60, 0, 30, false},
    };
    for (const Case& c : cases) {
        AlertRules rules;
        rules.quietFrom = c.from;
        rules.quietTo = c.to;
        std::tm local{};
        local.tm_hour = c.hour;
        local.tm_min = c.minute;
        EXPECT_EQ(rules.InQuietHours(local), c.quiet)
            << c.from << "-" << c.to << " at " << c.hour << ":" << c.minute;
    }
}

}  // namespace
