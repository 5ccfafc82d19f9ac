// One tick of the schedule: the ping run, the stamp in the status line, the
// marker after a failure, the report mail when the e-mail switch is on (kept
// in the history as a delivery), and the ticks that arrive inside a check.
#include <gmock/gmock.h>

#include <limits>
#include <memory>
#include <optional>

#include "history/HistoryDatabase.h"
#include "mail/SendLogMail.h"
#include "monitor/HistoryObserver.h"
#include "platform/base/Clock.h"
#include "tests/schedule/ScheduleTestSupport.h"

namespace {

const std::string kMarkedStamp = std::string(kFixedStamp) + kErrorMarker;

// A mail's fields with mail itself left off.
const std::vector<std::string> kMailFieldsOnly = {"TO=kanri@example.jp", "FROM=kelmar@example.jp",
                                                  "SMTP=127.0.0.1", "SUBJECT=障害通知"};

const std::vector<std::string> kSilentHostList = {"COUNT=1", std::string("KELMAR1=") + kSilentHost};

using PeriodicCheckTest = ScheduleWindowTest;

TEST_F(PeriodicCheckTest, FailedRunWithEmailOffMarksTheStampAndSendsNothing) {
    Start(With(kSilentHostList, kMailFieldsOnly));
    PaintedTextRecorder status(dlg.m_staticStatus);
    Tick();

    EXPECT_EQ(dlg.m_staticStatus.GetWindowText(), kMarkedStamp);
    // The probe's own status texts come first.
    EXPECT_EQ(status.Last(2), (std::vector<std::string>{"Static", kMarkedStamp}));
    EXPECT_TRUE(boxes.boxes.empty());  // a delivery would fail to connect, in a box
    EXPECT_FALSE(dlg.Results().empty());
    EXPECT_EQ(net.SocketsOpened(), 1);
    EXPECT_EQ(dlg.m_bPingOK, 1);
}

// The silent host's wait passes on the scripted clock, and local time with
// it; the stamp tells when the run ended.
TEST_F(PeriodicCheckTest, StampIsTakenAfterTheRun) {
    const DWORD start = net.Now();
    localTime.Set([&] { return ScheduleClockTime(static_cast<int>((net.Now() - start) / 1000)); });
    Start(kSilentHostList);
    Tick();

    const DWORD runSeconds = (net.Now() - start) / 1000;
    ASSERT_GE(runSeconds, 2U);
    ASSERT_LT(runSeconds, 50U);
    const std::string second = std::to_string(102 + runSeconds).substr(1);  // two digits
    EXPECT_EQ(dlg.m_staticStatus.GetWindowText(),
              "自動PING:2001/03/05 09:07:" + second + kErrorMarker);
}

TEST_F(PeriodicCheckTest, GoodRunHasNoMarkerAndSendsNothingWithEmailOn) {
    net.Answers(kAnsweringHost);
    Start(
        With({"COUNT=1", std::string("KELMAR1=") + kAnsweringHost, "EMAILSW=1"}, kMailFieldsOnly));
    Tick();

    EXPECT_EQ(dlg.m_staticStatus.GetWindowText(), kFixedStamp);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(net.ProbesTo(kAnsweringHost), 4);
}

TEST_F(PeriodicCheckTest, EmptyHostListKeepsResultsAndStampsWithoutMarker) {
    Start(With({"EMAILSW=1"}, kMailFieldsOnly));
    dlg.m_listResults.AddString("192.0.2.9\t32\t1ms\t64\t");
    Tick();

    EXPECT_EQ(dlg.m_staticStatus.GetWindowText(), kFixedStamp);
    EXPECT_EQ(dlg.Results(), std::vector<std::string>{"192.0.2.9\t32\t1ms\t64\t"});
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(net.SocketsOpened(), 0);
}

TEST_F(PeriodicCheckTest, AnyTimerMessageRunsOneCheck) {
    Start({});
    dlg.SendMessage(WM_TIMER, 42, 0);
    EXPECT_EQ(dlg.m_staticStatus.GetWindowText(), kFixedStamp);
}

TEST_F(PeriodicCheckTest, FailedRunWithEmailOnMailsTheResultsList) {
    ScriptedSmtpServer server(AcceptingScript());
    smtpPort.Set(server.port());
    Start(With(kSilentHostList, kMailFields));
    PaintedTextRecorder status(dlg.m_staticStatus);
    Tick();

    const std::string received = server.Received();
    EXPECT_NE(received.find("MAIL FROM:<kelmar@example.jp>\r\n"), std::string::npos);
    EXPECT_NE(received.find("RCPT TO:<kanri@example.jp>\r\n"), std::string::npos);
    const std::string message = MessageOnWire(received);
    EXPECT_EQ(DecodedSubject(message), "障害通知");
    const std::string body = DecodedBody(message);
    ASSERT_FALSE(dlg.Results().empty());
    for (const std::string& line : dlg.Results()) EXPECT_NE(body.find(line), std::string::npos);
    EXPECT_EQ(body.find(kErrorMarker), std::string::npos);  // the stamp is not in the list
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(status.Last(3),
              (std::vector<std::string>{"Static", kSendingMailStatus, kMarkedStamp}));
}

TEST_F(PeriodicCheckTest, EmptyRecipientIsStillHandedToTheDeliveryWhichReports) {
    ScriptedSmtpServer server(ScriptRejectingRcpt("550 5.1.1 no recipient\r\n"));
    smtpPort.Set(server.port());
    Start(With(kSilentHostList, {"FROM=kelmar@example.jp", "SMTP=127.0.0.1", "EMAILSW=1"}));
    std::string statusInBox;
    boxes.onBox = [&](const MessageBoxRequest&) {
        statusInBox = dlg.m_staticStatus.GetWindowText();
    };
    Tick();

    const std::string received = server.Received();
    EXPECT_NE(received.find("RCPT TO:<>\r\n"), std::string::npos);
    EXPECT_NE(received.find("QUIT\r\n"), std::string::npos);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{
                                 "ERROR: 送信エラーが発生しました\r\n550 5.1.1 no recipient\r\n"});
    EXPECT_EQ(statusInBox, kSendingMailStatus);
    EXPECT_EQ(dlg.m_staticStatus.GetWindowText(), kMarkedStamp);
}

// A tick that falls due while the delivery's message box is open runs a
// whole check inside the box; the waiting check then ends with its own stamp.
TEST_F(PeriodicCheckTest, TickInsideADeliveryBoxRunsACompleteNestedCheck) {
    int clockReads = 0;
    localTime.Set([&] { return ScheduleClockTime(clockReads++); });
    Start(With(kSilentHostList, kMailFields));
    SwitchScheduleOn("1");
    std::unique_ptr<ScriptedSmtpServer> nestedServer;
    std::string statusAfterNestedCheck;
    boxes.onBox = [&](const MessageBoxRequest&) {
        if (nestedServer) return;
        nestedServer = std::make_unique<ScriptedSmtpServer>(AcceptingScript());
        smtpPort.Set(nestedServer->port());
        FireTimerForTesting(&dlg, kScheduleTimerId);
        ASSERT_TRUE(DeliverPostedEvents());
        statusAfterNestedCheck = dlg.m_staticStatus.GetWindowText();
    };
    Tick();  // its delivery finds no server: "Could not connect to server"

    ASSERT_TRUE(nestedServer);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Could not connect to server"});
    EXPECT_EQ(statusAfterNestedCheck, "自動PING:2001/03/05 09:07:03" + std::string(kErrorMarker));
    const std::string body = DecodedBody(MessageOnWire(nestedServer->Received()));
    ASSERT_FALSE(dlg.Results().empty());
    for (const std::string& line : dlg.Results()) EXPECT_NE(body.find(line), std::string::npos);
    EXPECT_EQ(dlg.m_staticStatus.GetWindowText(), kMarkedStamp);
    EXPECT_EQ(net.SocketsOpened(), 2);
}

// Ticks that fall due while a ping run holds the thread wait in the queue,
// one per timer: the long check is followed by exactly one more.
TEST_F(PeriodicCheckTest, LongCheckIsFollowedByAtMostOneFurtherCheck) {
    Start(kSilentHostList);
    SwitchScheduleOn("1");
    bool firedDuringRun = false;
    net.onWait = [&] {
        if (firedDuringRun) return;
        firedDuringRun = true;
        for (int i = 0; i < 3; ++i) FireTimerForTesting(&dlg, kScheduleTimerId);
    };
    FireTimerForTesting(&dlg, kScheduleTimerId);
    // The first check, then the tick queued during it, then a third check if
    // its tick had been queued during the second.
    for (int round = 0; round < 3; ++round) ASSERT_TRUE(DeliverPostedEvents());

    EXPECT_TRUE(firedDuringRun);
    EXPECT_EQ(net.SocketsOpened(), 2);
    EXPECT_EQ(dlg.m_staticStatus.GetWindowText(), kMarkedStamp);
}

// The report mail of a failed check is kept in the history as a delivery on
// the "mail" channel, with whether the server took it; a good check sends
// none and keeps none.
struct ReportMailCase {
    const char* name;
    bool silentHost;
    bool serverAccepts;
    std::vector<std::string> deliveries;  // "channel outcome"
};

class ReportMailHistoryTest : public ScheduleWindowTest,
                              public testing::WithParamInterface<ReportMailCase> {};

TEST_P(ReportMailHistoryTest, DeliveryIsKeptWithItsOutcome) {
    const ReportMailCase& c = GetParam();
    // A good check sends nothing: no server, so that a mail sent all the
    // same would be kept as failed.
    std::optional<ScriptedSmtpServer> server;
    if (c.silentHost) {
        server.emplace(c.serverAccepts ? AcceptingScript()
                                       : ScriptRejectingRcpt("550 5.1.1 no recipient\r\n"));
        smtpPort.Set(server->port());
    }
    net.Answers(kAnsweringHost);
    const std::string history = dir.File("history.sqlite3");
    dlg.KeepHistory();
    Start(With(
        With({"COUNT=1", std::string("KELMAR1=") + (c.silentHost ? kSilentHost : kAnsweringHost)},
             kMailFieldsOnly),
        {"EMAILSW=1", "HISTORYDB=" + history}));
    ASSERT_NE(dlg.History()->RecorderForTesting(), nullptr);
    Tick();
    ASSERT_TRUE(dlg.History()->RecorderForTesting()->WriterForTesting().WaitIdleForTesting(10000));

    CHistoryDatabase reader(history);
    ASSERT_TRUE(reader.OpenForReading());
    std::vector<std::string> kept;
    for (const DeliveryRecord& d : reader.Deliveries(0, std::numeric_limits<std::int64_t>::max()))
        kept.push_back(d.channel + " " + d.outcome);
    EXPECT_THAT(kept, testing::ElementsAreArray(c.deliveries));
    EXPECT_EQ(boxes.boxes.size(), c.silentHost && !c.serverAccepts ? 1U : 0U);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportMailHistoryTest,
                         testing::Values(ReportMailCase{"Sent", true, true, {"mail sent"}},
                                         ReportMailCase{"Refused", true, false, {"mail failed"}},
                                         ReportMailCase{"GoodCheckSendsNone", false, false, {}}),
                         [](const testing::TestParamInfo<ReportMailCase>& info) {
                             return info.param.name;
                         });

}  // namespace
