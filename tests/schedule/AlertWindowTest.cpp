// The alerts of the monitor window on the scripted network and a clock the
// test moves: each change of a host's state told once to the desktop, from
// every kind of check; the tray's look and tooltip; the settings that switch
// them off or raise the thresholds; a deleted host; the mail of each mail
// mode after a scheduled check, and the quiet hours that hold both.
#include <gmock/gmock.h>

#include <QWidget>

#include "tests/alert/AlertTestSupport.h"
#include "tests/schedule/ScheduleTestSupport.h"
#include "tests/uisupport/FakeDesktop.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class AlertWindowTest : public ScheduleWindowTest {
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
    void StartWith(const std::vector<std::string>& settings) {
        dlg.UseDesktop(&notifier, &tray);
        Start(settings);
    }
    void TickAt(const char* utc) {
        clock.now = Utc(utc);
        Tick();
    }

    const ScopedTimeZone zone{"UTC"};
    FakeAlertClock clock;
    FakeDesktopNotifier notifier;
    FakeTrayIcon tray;
};

TEST_F(AlertWindowTest, ADownHostIsToldOnceAndItsRecoveryOnce) {
    StartWith(kTwoHosts);
    EXPECT_TRUE(tray.visible);
    EXPECT_EQ(tray.look, TrayLook::kUnchecked);
    EXPECT_EQ(tray.toolTip, "kelmar: 未チェック");

    TickAt("2001-03-05 00:07");
    ASSERT_THAT(notifier.Summaries(), ElementsAre("ホスト停止: 192.0.2.1"));
    EXPECT_TRUE(notifier.shown[0].critical);
    EXPECT_EQ(notifier.shown[0].key, "host:192.0.2.1");
    EXPECT_THAT(notifier.shown[0].body, HasSubstr("ERR TimeOut ["));
    EXPECT_EQ(tray.look, TrayLook::kSomeDown);
    EXPECT_EQ(tray.toolTip, "kelmar: 1 台正常、1 台停止");

    TickAt("2001-03-05 00:22");
    EXPECT_EQ(notifier.shown.size(), 1U);

    net.Answers(kSilentHost);
    TickAt("2001-03-05 00:37");
    ASSERT_THAT(notifier.Summaries(),
                ElementsAre("ホスト停止: 192.0.2.1", "ホスト復旧: 192.0.2.1"));
    EXPECT_FALSE(notifier.shown[1].critical);
    EXPECT_THAT(notifier.shown[1].body, HasSubstr("停止していた時間: 30 分"));
    EXPECT_EQ(tray.look, TrayLook::kAllUp);
    EXPECT_EQ(tray.toolTip, "kelmar: 2 台正常、0 台停止");
}

TEST_F(AlertWindowTest, ThePingButtonAndASelectionFeedTheStatesToo) {
    StartWith(kTwoHosts);
    ClickButton(dlg.m_btnPing);
    EXPECT_THAT(notifier.Summaries(), ElementsAre("ホスト停止: 192.0.2.1"));
    net.Answers(kSilentHost);
    SelectListItem(dlg.m_listHosts, 1);
    EXPECT_THAT(notifier.Summaries(),
                ElementsAre("ホスト停止: 192.0.2.1", "ホスト復旧: 192.0.2.1"));
    EXPECT_TRUE(boxes.boxes.empty());  // an answering host is not offered for removal
}

TEST_F(AlertWindowTest, NotificationsAndTrayCanBeSwitchedOff) {
    StartWith(With(kTwoHosts, {"NOTIFYDESKTOP=0", "TRAYICON=0"}));
    Tick();
    EXPECT_TRUE(notifier.shown.empty());
    EXPECT_FALSE(tray.visible);
}

TEST_F(AlertWindowTest, TheThresholdsComeFromTheSettings) {
    StartWith(With(kTwoHosts, {"DOWNAFTER=2"}));
    TickAt("2001-03-05 00:07");
    EXPECT_TRUE(notifier.shown.empty());
    EXPECT_EQ(tray.toolTip, "kelmar: 1 台正常、0 台停止、1 台未確認");
    TickAt("2001-03-05 00:22");
    EXPECT_THAT(notifier.Summaries(), ElementsAre("ホスト停止: 192.0.2.1"));
}

// The deleted host's state goes with it; the host that stays keeps its own
// across the reload, so it is not told of again.
TEST_F(AlertWindowTest, DeletingAHostDropsOnlyItsState) {
    StartWith({"COUNT=2", std::string("KELMAR1=") + kSilentHost, "KELMAR2=192.0.2.3"});
    Tick();
    EXPECT_EQ(tray.toolTip, "kelmar: 0 台正常、2 台停止");
    boxes.answers = {IDOK};  // the selection's question: remove it
    SelectListItem(dlg.m_listHosts, 1);
    ASSERT_EQ(dlg.Hosts(), std::vector<std::string>{kSilentHost});
    EXPECT_EQ(tray.toolTip, "kelmar: 0 台正常、1 台停止");
    const std::size_t told = notifier.shown.size();
    Tick();
    EXPECT_EQ(notifier.shown.size(), told);
}

TEST_F(AlertWindowTest, ActivatingANotificationOrTheTraysShowRaisesTheWindow) {
    StartWith(kTwoHosts);
    dlg.GetWidget()->showMinimized();
    ASSERT_TRUE(notifier.activate);
    notifier.activate();
    EXPECT_FALSE(dlg.GetWidget()->isMinimized());
    dlg.GetWidget()->showMinimized();
    tray.menu.showWindow();
    EXPECT_FALSE(dlg.GetWidget()->isMinimized());
}

TEST_F(AlertWindowTest, TheTraysItemsPingAndSwitchTheSchedule) {
    StartWith(With(kTwoHosts, {"TIMER=5"}));
    tray.menu.pingNow();
    EXPECT_FALSE(dlg.Results().empty());
    EXPECT_FALSE(tray.menu.scheduleOn());
    tray.menu.toggleSchedule();
    UINT period = 0;
    EXPECT_TRUE(HasScheduleTimer(&period));
    EXPECT_EQ(period, 5U * 60000U);
    EXPECT_TRUE(tray.menu.scheduleOn());
    EXPECT_EQ(dlg.m_checkSchedule.GetCheck(), BST_CHECKED);
    tray.menu.toggleSchedule();
    EXPECT_FALSE(HasScheduleTimer());
    EXPECT_EQ(dlg.m_checkSchedule.GetCheck(), BST_UNCHECKED);
}

TEST_F(AlertWindowTest, TheScheduleCanStartWithTheProgram) {
    StartWith(With(kTwoHosts, {"TIMER=7", "SCHEDULEATSTART=1"}));
    UINT period = 0;
    EXPECT_TRUE(HasScheduleTimer(&period));
    EXPECT_EQ(period, 7U * 60000U);
    EXPECT_EQ(dlg.m_checkSchedule.GetCheck(), BST_CHECKED);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(AlertWindowTest, AScheduleStartedWithABadIntervalSaysSoAsATickDoes) {
    StartWith(With(kTwoHosts, {"TIMER=0", "SCHEDULEATSTART=1"}));
    EXPECT_FALSE(HasScheduleTimer());
    EXPECT_EQ(dlg.m_checkSchedule.GetCheck(), BST_CHECKED);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kIntervalMessage});
}

// Mail mode 1: a mail when a host goes down, none while it stays down, one
// when it is back; each opens with its change lines.
TEST_F(AlertWindowTest, ChangeMailsComeOnlyWithChanges) {
    StartWith(With(With(kTwoHosts, kMailFields), {"MAILMODE=1"}));
    {
        ScriptedSmtpServer server(AcceptingScript());
        smtpPort.Set(server.port());
        TickAt("2001-03-05 00:07");
        const std::string body = DecodedBody(MessageOnWire(server.Received()));
        EXPECT_THAT(body, testing::StartsWith("停止: 192.0.2.1 2001/03/05 00:07:00 から: "
                                              "ERR TimeOut [0]\r\n\r\n===== ＫＥＬＭＡＲ"));
        for (const std::string& line : dlg.Results()) EXPECT_THAT(body, HasSubstr(line));
    }
    smtpPort.Set(ClosedLoopbackPort());
    TickAt("2001-03-05 00:22");  // still down: no delivery, which would fail in a box
    EXPECT_TRUE(boxes.boxes.empty());
    net.Answers(kSilentHost);
    {
        ScriptedSmtpServer server(AcceptingScript());
        smtpPort.Set(server.port());
        TickAt("2001-03-05 00:37");
        EXPECT_THAT(DecodedBody(MessageOnWire(server.Received())),
                    testing::StartsWith("復旧: 192.0.2.1 2001/03/05 00:37:00 から "
                                        "(停止していた時間 30 分)\r\n\r\n"));
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

// A change the ping button saw is mailed with the next scheduled check; a
// mail that did not go is tried again with the next one.
TEST_F(AlertWindowTest, ChangeMailKeepsWhatItCouldNotSendYet) {
    StartWith(With(With(kTwoHosts, kMailFields), {"MAILMODE=1"}));
    ClickButton(dlg.m_btnPing);
    EXPECT_TRUE(boxes.boxes.empty());
    TickAt("2001-03-05 00:22");  // the closed port: one failure box
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Could not connect to server"});
    ScriptedSmtpServer server(AcceptingScript());
    smtpPort.Set(server.port());
    TickAt("2001-03-05 00:37");
    EXPECT_THAT(DecodedBody(MessageOnWire(server.Received())),
                testing::StartsWith("停止: 192.0.2.1 2001/03/05 00:07:00 から"));
}

TEST_F(AlertWindowTest, QuietHoursHoldPopUpsAndMailsThenSummarise) {
    StartWith(With(With(kTwoHosts, kMailFields), {"QUIETFROM=00:00", "QUIETTO=01:00"}));
    TickAt("2001-03-05 00:07");  // mode 0 would mail: quiet, so no delivery and no box
    EXPECT_TRUE(notifier.shown.empty());
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(tray.look, TrayLook::kSomeDown);  // the tray tells the truth all the time

    ScriptedSmtpServer server(AcceptingScript());
    smtpPort.Set(server.port());
    TickAt("2001-03-05 01:07");
    EXPECT_THAT(notifier.Summaries(), ElementsAre("通知しない時間帯の変化: 1 台停止"));
    EXPECT_FALSE(MessageOnWire(server.Received()).empty());  // mode 0 mails again
}

}  // namespace
