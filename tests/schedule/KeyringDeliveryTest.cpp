// The keyring as a delivery finds it (run_with_keyring.sh, one ctest for
// each state): locked, the periodic check raises no unlock dialog and says
// the keyring is locked, while the test send may ask (no display here to
// show it); stopped, neither holds the window past the bound. Nothing is
// sent in any of these.
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/base/WorkerCall.h"
#include "platform/secret/SecretStore.h"
#include "res/Resource.h"
#include "tests/schedule/ScheduleTestSupport.h"
#include "tests/support/Prerequisite.h"
#include "tests/support/SecretTool.h"

namespace {

// One host that stays silent, so the check fails and a report is due, with mail on, SMTPSECURITY=1
// and user alice, so any delivery has to read alice's password from the keyring before it can
// connect.
const std::vector<std::string> kReport = {"COUNT=1",
                                          std::string("KELMAR1=") + kSilentHost,
                                          "EMAILSW=1",
                                          "TO=kanri@example.jp",
                                          "FROM=kelmar@example.jp",
                                          "SMTP=127.0.0.1",
                                          "SUBJECT=障害通知",
                                          "SMTPSECURITY=1",
                                          "SMTPUSER=alice"};

constexpr const char* kItem = "service kelmar32-smtp server 127.0.0.1 port 587 user alice";

// Expected verbatim from both the periodic check and the test send when the keyring is locked.
constexpr const char* kLockedBox =
    "ERROR: キーリングがロックされているため、SMTP のパスワードを読めませんでした。"
    "キーリングのロックを解除してから、もう一度送信してください\r\n";
// Expected from both paths when the Secret Service does not answer within the answer limit.
constexpr const char* kSilentBox =
    "ERROR: キーリング(Secret Service)が応答しないため、SMTP のパスワードを読めませんでした\r\n";

class KeyringDeliveryTest : public ScheduleWindowTest {
protected:
    void SetUp() override {
        // The variable is set by run_with_keyring.sh, so a plain ctest run reports a missing
        // prerequisite instead of touching the session keyring.
        if (std::getenv("KELMAR_TEST_KEYRING") == nullptr) {
            MISSING_PREREQUISITE(
                "needs a keyring: run through "
                "tests/platform/secret/run_with_keyring.sh");
        }
        ScheduleWindowTest::SetUp();
        // Points deliveries at the listener, so Accept() returning -1 is the proof that nothing
        // connected.
        smtpPort.Set(listener.port());
        // The password is stored before Start, so the keyring holds the item a lookup for kReport
        // would find.
        ASSERT_TRUE(SecretToolStore(kItem, UniquePassword("delivery")));
        Start(kReport);
    }
    void ClickTestSend() { QTest::mouseClick(dlg.GetControlWidget(IDC_TEST_SEND), Qt::LeftButton); }

    LoopbackPort listener{1};
};

TEST_F(KeyringDeliveryTest, LockedKeyringStopsTheCheckWithoutAskingAndTheTestSendAsks) {
    ASSERT_TRUE(LockKeyring());
    // Counts unlock prompts from the moment it is built; the count is cumulative over the whole
    // test.
    const PromptWatch prompts;
    ASSERT_TRUE(prompts.watching()) << "dbus-monitor did not start";

    Tick();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kLockedBox});
    EXPECT_EQ(prompts.Prompts(), 0) << "the periodic check raised the unlock dialog";

    // Cleared so the next expectation sees only the test send's box.
    boxes.boxes.clear();
    ClickTestSend();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kLockedBox});
    // One in total: none from the tick and one from the test send.
    EXPECT_EQ(prompts.Prompts(), 1) << "the test send did not ask to unlock";
    EXPECT_EQ(listener.Accept(), -1) << "a delivery connected";
}

TEST_F(KeyringDeliveryTest, StoppedKeyringHoldsNeitherPastTheBound) {
    // Shortens the answer limit for this test only; the seam puts the old limit back when it
    // leaves scope.
    const ScopedSeam<int> answerLimit{SetSecretAnswerLimitForTesting, 1000};
    {
        // The keyring is stopped only inside these braces.
        const StoppedKeyring stopped;
        ASSERT_TRUE(stopped.stopped());
        Tick();
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kSilentBox});
        boxes.boxes.clear();
        ClickTestSend();
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kSilentBox});
        EXPECT_EQ(listener.Accept(), -1) << "a delivery connected";
    }
    // Polls up to 300 times at 100 ms, 30 s in all, until no worker runs any more; nothing is
    // asserted here.
    for (int i = 0; i < 300 && WorkersRunning() != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace
