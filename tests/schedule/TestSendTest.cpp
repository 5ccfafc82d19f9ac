// The test send: the one-line report under the fixed subject, whatever the
// switch and the fields say; afterwards an empty results list and the status
// line as it was.
#include <QTest>

#include "mail/SendLogMail.h"
#include "res/Resource.h"
#include "tests/schedule/ScheduleTestSupport.h"

namespace {

constexpr const char* kTestLine = "----- テスト送信ログ -----";

class TestSendTest : public ScheduleWindowTest {
protected:
    // A results list and a status line from earlier work.
    void ShowEarlierWork() {
        dlg.m_listResults.AddString("192.0.2.9\t32\t1ms\t64\t");
        dlg.m_staticStatus.SetWindowText("以前の表示");
    }
    // The operator's click on the test-send button.
    void ClickTestSend() { QTest::mouseClick(dlg.GetControlWidget(IDC_TEST_SEND), Qt::LeftButton); }
};

TEST_F(TestSendTest, SendsTheTestLineUnderTheFixedSubjectWithTheSwitchOff) {
    ScriptedSmtpServer server(AcceptingScript());
    smtpPort.Set(server.port());
    Start({"TO=kanri@example.jp", "FROM=kelmar@example.jp", "SMTP=127.0.0.1", "SUBJECT=障害通知"});
    ShowEarlierWork();
    PaintedTextRecorder status(dlg.m_staticStatus);
    ClickTestSend();

    const std::string received = server.Received();
    EXPECT_NE(received.find("RCPT TO:<kanri@example.jp>\r\n"), std::string::npos);
    const std::string message = MessageOnWire(received);
    EXPECT_EQ(DecodedSubject(message), "テスト送信");
    const std::string body = DecodedBody(message);
    EXPECT_NE(body.find(std::string(kTestLine) + "\r\n"), std::string::npos);
    EXPECT_EQ(body.find("192.0.2.9"), std::string::npos);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(dlg.Results().empty());
    EXPECT_EQ(status.texts, (std::vector<std::string>{kSendingMailStatus, "以前の表示"}));
    EXPECT_EQ(dlg.m_checkEmail.GetCheck(), BST_UNCHECKED);
}

TEST_F(TestSendTest, EmptyFieldsStillCallTheDeliveryWhichCannotConnect) {
    Start({});
    ShowEarlierWork();
    std::vector<std::string> resultsInBox;
    std::string statusInBox;
    boxes.onBox = [&](const MessageBoxRequest&) {
        resultsInBox = dlg.Results();
        statusInBox = dlg.m_staticStatus.GetWindowText();
    };
    ClickTestSend();

    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Could not connect to server"});
    EXPECT_EQ(resultsInBox, std::vector<std::string>{kTestLine});
    EXPECT_EQ(statusInBox, kSendingMailStatus);
    EXPECT_TRUE(dlg.Results().empty());
    EXPECT_EQ(dlg.m_staticStatus.GetWindowText(), "以前の表示");
}

// A check that runs inside the delivery's box refills the list and stamps the
// status line; the test send then empties the list and restores the status.
TEST_F(TestSendTest, CheckInsideTheDeliveryBoxIsClearedAfterwards) {
    Start({"COUNT=1", std::string("KELMAR1=") + kSilentHost});
    SwitchScheduleOn("1");
    ShowEarlierWork();
    std::vector<std::string> resultsAfterCheck;
    boxes.onBox = [&](const MessageBoxRequest&) {
        FireTimerForTesting(&dlg, kScheduleTimerId);
        ASSERT_TRUE(DeliverPostedEvents());
        resultsAfterCheck = dlg.Results();
    };
    ClickTestSend();

    EXPECT_EQ(net.SocketsOpened(), 1);
    ASSERT_FALSE(resultsAfterCheck.empty());
    EXPECT_NE(resultsAfterCheck.front(), kTestLine);
    EXPECT_TRUE(dlg.Results().empty());
    EXPECT_EQ(dlg.m_staticStatus.GetWindowText(), "以前の表示");
}

}  // namespace
