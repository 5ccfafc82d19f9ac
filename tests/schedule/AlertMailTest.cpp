// The mail modes against a real SMTP server (Debian's aiosmtpd): mode 0 sends
// a failed scheduled check's report byte for byte as it always has, whatever
// the new keys say at their defaults; mode 1 mails when a host goes down,
// not at the next failed check, and again when it is back.
#include <unistd.h>

#include <gmock/gmock.h>

#include <chrono>
#include <string>

#include "settings/SettingsFile.h"
#include "tests/alert/AlertTestSupport.h"
#include "tests/mail/AiosmtpdSink.h"
#include "tests/schedule/ScheduleTestSupport.h"
#include "tests/support/Prerequisite.h"

namespace {

const std::vector<std::string> kSettings = {"COUNT=2",
                                            std::string("KELMAR1=") + kAnsweringHost,
                                            std::string("KELMAR2=") + kSilentHost,
                                            "TO=kanri@example.jp",
                                            "FROM=kelmar@example.jp",
                                            "SMTP=127.0.0.1",
                                            "SUBJECT=障害通知",
                                            "EMAILSW=1"};

// Every new key written out at its default.
const std::vector<std::string> kDefaults = {"DOWNAFTER=1",       "UPAFTER=1",   "REMINDMIN=0",
                                            "NOTIFYDESKTOP=1",   "MAILMODE=0",  "TRAYICON=1",
                                            "SCHEDULEATSTART=0", "AUTOSTART=0", "CONFIRMQUIT=1"};

std::string WithoutCr(std::string text) {
    std::erase(text, '\r');
    return text;
}

class AlertMailTest : public ScheduleWindowTest {
protected:
    void SetUp() override {
        ScheduleWindowTest::SetUp();
        SetAlertClockForTesting(&clock);
        clock.now = Utc("2001-03-05 00:07");
        net.Answers(kAnsweringHost);
    }
    void TearDown() override {
        ScheduleWindowTest::TearDown();
        SetAlertClockForTesting(nullptr);
    }

    // One scheduled check whose mail the sink takes; the folder it stored
    // the message in, empty (after a failure) when it did not.
    bool TickInto(SinkProcess& sink) {
        const unsigned port = sink.ReadPort();
        if (port == 0) return false;
        smtpPort.Set(port);
        Tick();
        return sink.Wait(std::chrono::seconds(20)) == 0;
    }
    // aiosmtpd's own check first: skipped where it is missing.
    bool SinkMissing() {
        if (access(kPython, X_OK) != 0) return true;
        TempDir probe;
        SinkProcess sink(probe.path());
        return sink.ReadPort() == 0 && sink.Wait(std::chrono::seconds(5)) == kSkipExit;
    }

    const ScopedTimeZone zone{"UTC"};
    FakeAlertClock clock;
};

TEST_F(AlertMailTest, ModeZeroSendsTheReportAsItAlwaysHas) {
    if (SinkMissing())
        MISSING_PREREQUISITE("aiosmtpd (Debian package python3-aiosmtpd) is missing");
    std::string messages[2];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "no new keys" : "every new key at its default");
        dlg.DestroyForTesting();
        ResetSettingsPathForTesting();
        Start(i == 0 ? kSettings : With(kSettings, kDefaults));
        TempDir out;
        SinkProcess sink(out.path());
        ASSERT_TRUE(TickInto(sink));
        messages[i] = ReadFile(out.path() / "message.eml");
        EXPECT_EQ(ReadFile(out.path() / "subject.txt"), "障害通知");
    }
    const std::string golden =
        ReadFile(std::string(KELMAR_SCHEDULE_TEST_DIR) + "/golden/scheduled_report.eml");
    ASSERT_FALSE(golden.empty()) << "golden/scheduled_report.eml is missing";
    EXPECT_EQ(messages[0], golden);
    EXPECT_EQ(messages[1], golden);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(AlertMailTest, ModeOneMailsOnDownNotOnTheNextFailedCheckThenOnRecovery) {
    if (SinkMissing())
        MISSING_PREREQUISITE("aiosmtpd (Debian package python3-aiosmtpd) is missing");
    Start(With(kSettings, {"MAILMODE=1"}));
    {
        TempDir out;
        SinkProcess sink(out.path());
        ASSERT_TRUE(TickInto(sink));
        const std::string body = WithoutCr(ReadFile(out.path() / "body.txt"));
        EXPECT_THAT(body, testing::StartsWith("停止: 192.0.2.1 2001/03/05 00:07:00 から: ERR "
                                              "TimeOut [0]\n\n===== ＫＥＬＭＡＲメールログ ====="));
        EXPECT_THAT(body, testing::HasSubstr("192.0.2.2\t32\t0ms\t64\t\n"));
        EXPECT_EQ(ReadFile(out.path() / "subject.txt"), "障害通知");
        EXPECT_EQ(ReadFile(out.path() / "defects.txt"), "");
    }
    smtpPort.Set(ClosedLoopbackPort());
    clock.now = Utc("2001-03-05 00:22");
    Tick();  // still down: no delivery (it would fail to connect, in a box)
    EXPECT_TRUE(boxes.boxes.empty());

    net.Answers(kSilentHost);
    clock.now = Utc("2001-03-05 00:37");
    TempDir out;
    SinkProcess sink(out.path());
    ASSERT_TRUE(TickInto(sink));
    EXPECT_THAT(WithoutCr(ReadFile(out.path() / "body.txt")),
                testing::StartsWith("復旧: 192.0.2.1 2001/03/05 00:37:00 から (停止していた時間 30 "
                                    "分)\n\n===== ＫＥＬＭＡＲメールログ ====="));
    EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
