// Mail settings that must not be used stop the periodic check's and the test
// send's delivery before it connects, with the box that says why: a login
// whose password is not stored, an SMTPSECURITY that cannot be read.
#include <stdlib.h>

#include <QTest>
#include <ostream>

#include "res/Resource.h"
#include "tests/schedule/ScheduleTestSupport.h"

namespace {

const std::vector<std::string> kReport = {"COUNT=1",
                                          std::string("KELMAR1=") + kSilentHost,
                                          "EMAILSW=1",
                                          "TO=kanri@example.jp",
                                          "FROM=kelmar@example.jp",
                                          "SMTP=127.0.0.1",
                                          "SUBJECT=障害通知"};

struct UnusableCase {
    const char* name;
    std::vector<std::string> settings;
    const char* box;
};

std::ostream& operator<<(std::ostream& out, const UnusableCase& c) {
    return out << c.name;
}

const UnusableCase kCases[] = {
    {"NoPasswordStored",
     {"SMTPSECURITY=1", "SMTPUSER=alice"},
     "ERROR: ユーザー alice のパスワード(サーバー 127.0.0.1、ポート 587)がキーリングにないため、"
     "送信を中止しました。メール送信の詳細設定でパスワードを入力してください\r\n"},
    {"UnreadableSecurity",
     {"SMTPSECURITY=3"},
     "ERROR: KELMAR32.INI の SMTPSECURITY の値「3」は使えないため、送信を中止しました。"
     "0(なし)、1(STARTTLS)、2(SSL/TLS)のどれかにしてください\r\n"},
    {"SecurityAsAWord",
     {"SMTPSECURITY=STARTTLS", "SMTPUSER=alice"},
     "ERROR: KELMAR32.INI の SMTPSECURITY の値「STARTTLS」は使えないため、送信を中止しました。"
     "0(なし)、1(STARTTLS)、2(SSL/TLS)のどれかにしてください\r\n"},
};

class MailPasswordTest : public ScheduleWindowTest,
                         public testing::WithParamInterface<UnusableCase> {
protected:
    void SetUp() override {
        // The password store keeps its items in this process: no bus here.
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kelmar-no-bus", 1);
        ScheduleWindowTest::SetUp();
        smtpPort.Set(listener.port());
        std::vector<std::string> settings = kReport;
        settings.insert(settings.end(), GetParam().settings.begin(), GetParam().settings.end());
        Start(settings);
    }

    void ExpectStoppedBeforeConnecting() {
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{GetParam().box});
        EXPECT_EQ(listener.Accept(), -1) << "the delivery connected";
    }

    LoopbackPort listener{1};
};

TEST_P(MailPasswordTest, PeriodicCheckStopsBeforeConnecting) {
    Tick();
    ExpectStoppedBeforeConnecting();
}

TEST_P(MailPasswordTest, TestSendStopsBeforeConnecting) {
    QTest::mouseClick(dlg.GetControlWidget(IDC_TEST_SEND), Qt::LeftButton);
    ExpectStoppedBeforeConnecting();
}

INSTANTIATE_TEST_SUITE_P(Settings, MailPasswordTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
