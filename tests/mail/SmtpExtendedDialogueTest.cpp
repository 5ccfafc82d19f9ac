// The opening beyond the plain dialogue against a scripted server: what goes
// out in clear before TLS, and the refusals that must end the delivery with
// nothing but QUIT (or nothing at all) after them.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "MailTestSupport.h"
#include "ScriptedSmtpServer.h"
#include "mail/SendLogMail.h"
#include "platform/tcp/Socket.h"
#include "tests/support/ScopedSeam.h"

namespace {

constexpr const char* kServerGreeting = "220 mx.example.jp ESMTP\r\n";

struct RefusalCase {
    const char* name;
    SmtpSecurity security;
    std::vector<ServerAction> script;
    std::string received;  // every byte the server got
    std::string box;       // the box, whole, or its start when partial
    bool partial = false;
};

std::ostream& operator<<(std::ostream& out, const RefusalCase& c) {
    return out << c.name;
}

std::vector<RefusalCase> RefusalCases() {
    return {
        {"StartTlsNotOffered",
         SmtpSecurity::StartTls,
         {Say(kServerGreeting), AwaitLine(), Say("250-mx.example.jp\r\n250 AUTH PLAIN LOGIN\r\n")},
         std::string(kEhlo) + "QUIT\r\n",
         "ERROR: SMTP サーバーが STARTTLS に対応していないため、送信を中止しました\r\n"},
        {"StartTlsRefused",
         SmtpSecurity::StartTls,
         {Say(kServerGreeting), AwaitLine(), Say("250-mx.example.jp\r\n250 STARTTLS\r\n"),
          AwaitLine(), Say("454 4.7.0 TLS not available\r\n")},
         std::string(kEhlo) + "STARTTLS\r\nQUIT\r\n",
         "ERROR: SMTP サーバーが STARTTLS を受け付けませんでした\r\n"
         "454 4.7.0 TLS not available\r\n"},
        // A reply split over several receives is read whole before it is judged.
        {"EhloReplyInPieces",
         SmtpSecurity::StartTls,
         {Say(kServerGreeting), AwaitLine(), Say("250-mx.example.jp\r\n250-SIZE 1000"), Pause(100),
          Say("0\r\n250 8BITMIME\r\n")},
         std::string(kEhlo) + "QUIT\r\n",
         "ERROR: SMTP サーバーが STARTTLS に対応していないため、送信を中止しました\r\n"},
        {"EhloRejected",
         SmtpSecurity::StartTls,
         {Say(kServerGreeting), AwaitLine(), Say("502 5.5.1 EHLO not implemented\r\n")},
         std::string(kEhlo) + "QUIT\r\n",
         "ERROR: SMTP サーバーが EHLO を受け付けませんでした\r\n502 5.5.1 EHLO not "
         "implemented\r\n"},
        {"GreetingRejected",
         SmtpSecurity::StartTls,
         {Say("554 5.3.2 busy\r\n")},
         "QUIT\r\n",
         "ERROR: SMTP サーバーから正常な応答が返ってきませんでした\r\n554 5.3.2 busy\r\n"},
        // Bytes behind the 220 came in clear: nothing more is sent, not even QUIT.
        {"BytesInjectedBeforeTheHandshake",
         SmtpSecurity::StartTls,
         {Say(kServerGreeting), AwaitLine(), Say("250-mx.example.jp\r\n250 STARTTLS\r\n"),
          AwaitLine(), Say("220 go ahead\r\n250 injected\r\n")},
         std::string(kEhlo) + "STARTTLS\r\n",
         "ERROR: SMTP サーバーとの TLS ハンドシェイクに失敗しました\r\n",
         true},
    };
}

class SmtpRefusalTest : public ::testing::TestWithParam<RefusalCase> {
protected:
    ScopedSeam<int> waitLimit_{CSocket::SetWaitLimitForTesting, kWaitLimitMs};
    ScopedSeam<UINT> smtpPort_{SetSmtpPortForTesting, 0};
};

TEST_P(SmtpRefusalTest, EndsWithTheBoxAndNothingButQuit) {
    const RefusalCase& c = GetParam();
    ScriptedSmtpServer server(c.script);
    smtpPort_.Set(server.port());
    SmtpOptions options;
    options.security = c.security;
    options.user = "alice";
    options.password = SecretString("pw-never-shown");
    RecordingProgressBar bar;
    MessageBoxRecorder boxes;

    EXPECT_EQ(SendLogMail("127.0.0.1", "monitor@example.jp", "admin@example.jp", "s", 0, bar,
                          nullptr, options),
              0);

    EXPECT_EQ(server.Received(), c.received);
    EXPECT_EQ(bar.GetPos(), 2) << "the opening counts as the HELO stage";
    ASSERT_EQ(boxes.boxes.size(), 1U);
    const std::string box = boxes.Texts().front();
    EXPECT_EQ(c.partial ? box.substr(0, c.box.size()) : box, c.box);
    EXPECT_EQ(box.find("pw-never-shown"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Openings, SmtpRefusalTest, ::testing::ValuesIn(RefusalCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A user name without security: no connection at all, and a box that says
// the password goes only over an encrypted connection. Quiet shows nothing.
TEST(SmtpPasswordInClearTest, SendsNothingAndSaysWhy) {
    for (const int quiet : {0, 1}) {
        const LoopbackPort listener(1);
        const ScopedSeam<UINT> smtpPort{SetSmtpPortForTesting, listener.port()};
        SmtpOptions options;
        options.user = "alice";
        options.password = SecretString("pw-never-shown");
        RecordingProgressBar bar;
        MessageBoxRecorder boxes;

        EXPECT_EQ(SendLogMail("127.0.0.1", "monitor@example.jp", "admin@example.jp", "s", quiet,
                              bar, nullptr, options),
                  0);

        EXPECT_EQ(listener.Accept(), -1) << "a connection was made";
        if (quiet) {
            EXPECT_TRUE(boxes.boxes.empty());
        } else {
            ASSERT_EQ(boxes.boxes.size(), 1U);
            EXPECT_EQ(boxes.Texts().front(),
                      "ERROR: パスワードは暗号化された接続でのみ送信します。"
                      "メール送信の詳細設定で STARTTLS か SSL/TLS を選んでください\r\n");
        }
    }
}

// Options that must not be used stop the delivery before it connects: a
// refusal set by whoever read them, a login without a password. Quiet shows
// nothing.
struct NotStartedCase {
    const char* name;
    SmtpSecurity security;
    const char* password;
    const char* refusal;
    const char* box;
};

const NotStartedCase kNotStartedCases[] = {
    {"Refusal", SmtpSecurity::Tls, "pw", "ERROR: the reader's reason\r\n",
     "ERROR: the reader's reason\r\n"},
    {"NoPasswordTls", SmtpSecurity::Tls, "", "",
     "ERROR: ユーザー alice のパスワード(サーバー 127.0.0.1、ポート 465)がキーリングにないため、"
     "送信を中止しました。メール送信の詳細設定でパスワードを入力してください\r\n"},
    {"NoPasswordStartTls", SmtpSecurity::StartTls, "", "",
     "ERROR: ユーザー alice のパスワード(サーバー 127.0.0.1、ポート 587)がキーリングにないため、"
     "送信を中止しました。メール送信の詳細設定でパスワードを入力してください\r\n"},
};

class SmtpNotStartedTest : public ::testing::TestWithParam<NotStartedCase> {};

TEST_P(SmtpNotStartedTest, ConnectsNowhereAndSaysWhy) {
    const NotStartedCase& c = GetParam();
    for (const int quiet : {0, 1}) {
        const LoopbackPort listener(1);
        const ScopedSeam<UINT> smtpPort{SetSmtpPortForTesting, listener.port()};
        SmtpOptions options;
        options.security = c.security;
        options.user = "alice";
        options.password = SecretString(c.password);
        options.refusal = c.refusal;
        RecordingProgressBar bar;
        MessageBoxRecorder boxes;

        EXPECT_EQ(SendLogMail("127.0.0.1", "monitor@example.jp", "admin@example.jp", "s", quiet,
                              bar, nullptr, options),
                  0);

        EXPECT_EQ(listener.Accept(), -1) << "a connection was made";
        if (quiet) {
            EXPECT_TRUE(boxes.boxes.empty());
        } else {
            EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.box});
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Options, SmtpNotStartedTest, ::testing::ValuesIn(kNotStartedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A server that waits for the client to begin (a TLS port under STARTTLS, a
// STARTTLS port under TLS) times the opening out: the box then names the
// port and the security that do not go together. Where they do, no hint.
struct HintCase {
    const char* name;
    SmtpSecurity security;
    UINT port;  // the configured one; the test's server listens elsewhere
    const char* hint;
};

const HintCase kHintCases[] = {
    {"StartTlsOn465", SmtpSecurity::StartTls, 465,
     "ヒント: ポート 465 は SSL/TLS 用です。暗号化「STARTTLS」ではふつうポート 587 を使います\r\n"},
    {"TlsOn587", SmtpSecurity::Tls, 587,
     "ヒント: ポート 587 は暗号化なしか STARTTLS 用です。暗号化「SSL/TLS」では"
     "ふつうポート 465 を使います\r\n"},
    {"TlsOn25", SmtpSecurity::Tls, 25,
     "ヒント: ポート 25 は暗号化なしか STARTTLS 用です。暗号化「SSL/TLS」では"
     "ふつうポート 465 を使います\r\n"},
    {"StartTlsOn587", SmtpSecurity::StartTls, 587, ""},
    {"TlsOn465", SmtpSecurity::Tls, 465, ""},
};

class SmtpPortHintTest : public ::testing::TestWithParam<HintCase> {};

TEST_P(SmtpPortHintTest, ATimeOutNamesAMismatchedPortAndSecurity) {
    const HintCase& c = GetParam();
    ScriptedSmtpServer server({Pause(2000)});
    const ScopedSeam<UINT> smtpPort{SetSmtpPortForTesting, server.port()};
    const ScopedSeam<int> waitLimit{CSocket::SetWaitLimitForTesting, 300};
    SmtpOptions options;
    options.security = c.security;
    options.port = c.port;
    RecordingProgressBar bar;
    MessageBoxRecorder boxes;

    EXPECT_EQ(SendLogMail("127.0.0.1", "monitor@example.jp", "admin@example.jp", "s", 0, bar,
                          nullptr, options),
              0);

    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{
                                 "ERROR: SMTP サーバーとの通信がタイムアウトしました(エラー番号 "
                                 "10060)\r\n" +
                                 std::string(c.hint)});
}

INSTANTIATE_TEST_SUITE_P(Ports, SmtpPortHintTest, ::testing::ValuesIn(kHintCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Options that ask for nothing more keep the plain dialogue, HELO included.
TEST(SmtpPlainOptionsTest, DefaultOptionsSpeakHelo) {
    ScriptedSmtpServer server(
        {Say(kServerGreeting), AwaitLine(), Say("250 ok\r\n"), AwaitLine(), Say("550 no\r\n")});
    const ScopedSeam<UINT> smtpPort{SetSmtpPortForTesting, server.port()};
    RecordingProgressBar bar;
    MessageBoxRecorder boxes;
    EXPECT_EQ(SendLogMail("127.0.0.1", "monitor@example.jp", "admin@example.jp", "s", 1, bar,
                          nullptr, SmtpOptions{}),
              0);
    EXPECT_EQ(server.Received(), "HELO example.jp\r\nMAIL FROM:<monitor@example.jp>\r\nQUIT\r\n");
}

}  // namespace
