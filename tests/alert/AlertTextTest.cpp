// The words of the alerts: the notices of a batch (one per host, or one for
// a grouped batch or a quiet-hours summary), the change mail's lines, the
// tray's tooltip, durations and failure lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "alert/AlertText.h"
#include "tests/alert/AlertTestSupport.h"

namespace {

using ::testing::ElementsAre;

// Builds both halves of an AlertTime from one UTC text: gmtime_r breaks the time down in UTC, so
// the expected "2001/03/05 09:07:00" matches the input with no zone shift.
AlertTime At(const char* utc) {
    const std::time_t wall = Utc(utc);
    std::tm local{};
    gmtime_r(&wall, &local);
    return {wall, local};
}

// Every event starts at 09:07 and is seen at 09:22. Only events that are not up carry the failure
// line, whose trailing tab the readable form drops. Only events that are not down carry
// 2*3600+5*60 = 7500 seconds, which reads "2 時間 5 分".
AlertEvent Event(AlertEventKind kind, const std::string& host, const std::string& address = "") {
    AlertEvent e;
    e.kind = kind;
    e.host = host;
    e.address = address;
    e.since = At("2001-03-05 09:07");
    e.at = At("2001-03-05 09:22");
    if (kind != AlertEventKind::kUp) e.failureLine = "ERR TimeOut [10060]\t";
    if (kind != AlertEventKind::kDown) e.downSeconds = 2 * 3600 + 5 * 60;
    return e;
}

// Stamped at 09:22, the time a grouped notice shows; summary marks a quiet-hours summary.
AlertBatch Batch(std::vector<AlertEvent> events, bool summary = false) {
    AlertBatch batch;
    batch.quietSummary = summary;
    batch.at = At("2001-03-05 09:22");
    batch.events = std::move(events);
    return batch;
}

TEST(AlertTextTest, FailureLinesReadOnOneLine) {
    EXPECT_EQ(ReadableFailureLine("ERR TimeOut [10060]\t"), "ERR TimeOut [10060]");
    EXPECT_EQ(ReadableFailureLine("ERR \nHost not found: web\n [11001]\t"),
              "ERR Host not found: web [11001]");
    // Whitespace alone trims to an empty line.
    EXPECT_EQ(ReadableFailureLine(" \t\n"), "");
}

TEST(AlertTextTest, DurationsShowTheirTwoLargestUnits) {
    const std::pair<long long, const char*> cases[] = {
        {-5, "0 秒"},          {0, "0 秒"},
        {59, "59 秒"},         {60, "1 分"},
        {3599, "59 分"},       {3600, "1 時間 0 分"},
        {3900, "1 時間 5 分"}, {86399, "23 時間 59 分"},
        {97200, "1 日 3 時間"}};
    // As the cases read, a negative count shows as zero and only the two largest units are kept.
    // For example, 97200 = 86400 + 3*3600 gives "1 日 3 時間", and 3599 drops its 59 seconds to "59
    // 分".
    for (const auto& [seconds, text] : cases) EXPECT_EQ(FormatDuration(seconds), text) << seconds;
}

TEST(AlertTextTest, EachHostOfASmallBatchHasItsOwnNotice) {
    const std::vector<NoticeText> notices = DesktopNotices(
        Batch({Event(AlertEventKind::kDown, "web", "192.0.2.7"), Event(AlertEventKind::kUp, "db"),
               Event(AlertEventKind::kReminder, "192.0.2.9", "192.0.2.9")}));
    // Three events stay at three notices. The up notice has no address line and gives the
    // downtime; down and still-down notices are critical.
    ASSERT_EQ(notices.size(), 3U);
    EXPECT_EQ(notices[0].key, "host:web");
    EXPECT_EQ(notices[0].summary, "ホスト停止: web");
    EXPECT_EQ(notices[0].body,
              "アドレス: 192.0.2.7\nERR TimeOut [10060]\n停止: 2001/03/05 09:07:00");
    EXPECT_TRUE(notices[0].critical);
    EXPECT_EQ(notices[1].key, "host:db");
    EXPECT_EQ(notices[1].summary, "ホスト復旧: db");
    EXPECT_EQ(notices[1].body, "復旧: 2001/03/05 09:07:00\n停止していた時間: 2 時間 5 分");
    EXPECT_FALSE(notices[1].critical);
    EXPECT_EQ(notices[2].summary, "ホスト停止中: 192.0.2.9");
    EXPECT_TRUE(notices[2].critical);
}

TEST(AlertTextTest, MoreThanThreeChangesMakeOneNoticeNamingTheHosts) {
    const AlertBatch batch =
        Batch({Event(AlertEventKind::kDown, "a"), Event(AlertEventKind::kDown, "b"),
               Event(AlertEventKind::kUp, "c"), Event(AlertEventKind::kDown, "d")});
    // Four changes are more than three, so the batch is grouped. The summary counts three down and
    // one up, and the body lists the hosts by kind.
    ASSERT_TRUE(batch.Grouped());
    const std::vector<NoticeText> notices = DesktopNotices(batch);
    ASSERT_EQ(notices.size(), 1U);
    EXPECT_EQ(notices[0].key, "group");
    EXPECT_EQ(notices[0].summary, "3 台停止、1 台復旧");
    EXPECT_EQ(notices[0].body, "停止: a、b、d\n復旧: c\n時刻: 2001/03/05 09:22:00");
    EXPECT_TRUE(notices[0].critical);
}

TEST(AlertTextTest, AGroupedNoticeNamesTwentyHostsOfAKindAtMost) {
    std::vector<AlertEvent> events;
    events.reserve(25);
    for (int i = 0; i < 25; ++i)
        events.push_back(Event(AlertEventKind::kUp, "h" + std::to_string(i)));
    const std::vector<NoticeText> notices = DesktopNotices(Batch(events));
    ASSERT_EQ(notices.size(), 1U);
    // Of 25 hosts, the first twenty (h0 to h19) are named and the other 25-20 = 5 are counted as
    // "ほか 5 台".
    EXPECT_EQ(notices[0].summary, "25 台復旧");
    EXPECT_THAT(notices[0].body, ::testing::StartsWith("復旧: h0、h1、"));
    EXPECT_THAT(notices[0].body, ::testing::HasSubstr("、h19 ほか 5 台\n"));
    // A batch with only recoveries is not critical.
    EXPECT_FALSE(notices[0].critical);
}

TEST(AlertTextTest, AQuietHoursSummaryIsOneNoticeAndOpensItsMailLines) {
    const AlertBatch batch = Batch({Event(AlertEventKind::kDown, "web", "192.0.2.7")}, true);
    const std::vector<NoticeText> notices = DesktopNotices(batch);
    // A quiet summary is one notice even for a single host, and its summary line also heads the
    // mail lines.
    ASSERT_EQ(notices.size(), 1U);
    EXPECT_EQ(notices[0].key, "quiet");
    EXPECT_EQ(notices[0].summary, "通知しない時間帯の変化: 1 台停止");
    EXPECT_THAT(MailChangeLines(batch),
                ElementsAre("通知しない時間帯の変化: 1 台停止",
                            "停止: web (192.0.2.7) 2001/03/05 09:07:00 から: ERR TimeOut [10060]"));
}

TEST(AlertTextTest, MailLinesGiveStateHostAddressAndSinceWhen) {
    // The address is added in parentheses only where it differs from the host; an empty one is
    // left out. Down lines end with the failure, up lines with the downtime, and reminders carry
    // both.
    EXPECT_THAT(
        MailChangeLines(Batch({Event(AlertEventKind::kDown, "web", "192.0.2.7"),
                               Event(AlertEventKind::kUp, "192.0.2.8", "192.0.2.8"),
                               Event(AlertEventKind::kReminder, "nameless")})),
        ElementsAre(
            "停止: web (192.0.2.7) 2001/03/05 09:07:00 から: ERR TimeOut [10060]",
            "復旧: 192.0.2.8 2001/03/05 09:07:00 から (停止していた時間 2 時間 5 分)",
            "停止中: nameless 2001/03/05 09:07:00 から (2 時間 5 分): ERR TimeOut [10060]"));
}

TEST(AlertTextTest, TrayToolTipCountsTheStates) {
    struct Case {
        HostCounts counts;
        const char* tip = nullptr;
    };
    const Case cases[] = {{{0, 0, 0}, "kelmar: 未チェック"},
                          {{3, 0, 0}, "kelmar: 未チェック"},
                          {{0, 6, 1}, "kelmar: 6 台正常、1 台停止"},
                          {{0, 6, 0}, "kelmar: 6 台正常、0 台停止"},
                          {{2, 0, 1}, "kelmar: 0 台正常、1 台停止、2 台未確認"}};
    // As the cases read, the counts are unchecked, up and down hosts. With none up or down the tip
    // says nothing has been checked, and the unchecked count appears only when it is not zero.
    for (const Case& c : cases) EXPECT_EQ(TrayToolTip(c.counts), c.tip);
}

}  // namespace
