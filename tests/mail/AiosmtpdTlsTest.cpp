// Deliveries through TLS to Debian's aiosmtpd on loopback: STARTTLS and TLS
// from the start, with and without a login, and the failures that must end
// them. The certificates come from a test CA that openssl makes for the run.
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "MailTestSupport.h"
#include "mail/Base64.h"
#include "mail/SendLogMail.h"
#include "platform/base/Clock.h"
#include "platform/tcp/Socket.h"
#include "tests/mail/AiosmtpdSink.h"
#include "tests/support/Prerequisite.h"
#include "tests/support/ScopedSeam.h"
#include "tests/support/SecretTool.h"

namespace {

constexpr const char* kUser = "alice";
constexpr const char* kPassword = "pw-Äö-7781";
constexpr const char* kStartTls = "STARTTLS\r\n";
constexpr const char* kAuthOk = "AUTH PLAIN <ok>\r\n";
constexpr const char* kEnvelope =
    "MAIL FROM:<monitor@example.jp>\r\nRCPT TO:<admin@example.jp>\r\nDATA\r\n";

constexpr const char* kCertificateBox = "ERROR: SMTP サーバーの証明書を検証できませんでした\r\n";
constexpr const char* kHandshakeBox =
    "ERROR: SMTP サーバーとの TLS ハンドシェイクに失敗しました\r\n";
constexpr const char* kAuthBox = "ERROR: SMTP サーバーでの認証に失敗しました\r\n";
constexpr const char* kNoLoginBox =
    "ERROR: ユーザー名が設定されていますが、SMTP サーバーはログイン(AUTH PLAIN か LOGIN)を"
    "提供していないため、送信を中止しました。サーバーの EHLO の応答:\r\n250-localhost\r\n";

struct TlsCase {
    const char* name;
    const char* mode;  // of the sink
    const char* cert;  // the sink's certificate and key: <cert>.pem, <cert>.key
    SmtpSecurity security;
    bool login;            // the sink requires AUTH and kelmar sends one
    bool loginOnly;        // the sink offers AUTH LOGIN alone
    const char* password;  // what kelmar sends
    bool delivered;
    std::string commands;         // what the sink read, outside the message
    std::string box;              // the start of the one box shown; empty: none
    const char* detail;           // a part of OpenSSL's (or the server's) words in it
    bool noLoginOffered = false;  // the sink offers no AUTH though kelmar has a user
};

std::ostream& operator<<(std::ostream& out, const TlsCase& c) {
    return out << c.name;
}

std::string Cat(std::initializer_list<const char*> parts) {
    std::string text;
    for (const char* part : parts) text += part;
    return text;
}

const TlsCase kCases[] = {
    {"StartTlsWithLogin", "starttls", "server", SmtpSecurity::StartTls, true, false, kPassword,
     true, Cat({kEhlo, kStartTls, kEhlo, kAuthOk, kEnvelope}), "", ""},
    {"StartTlsWithoutLogin", "starttls", "server", SmtpSecurity::StartTls, false, false, "", true,
     Cat({kEhlo, kStartTls, kEhlo, kEnvelope}), "", ""},
    {"TlsWithLogin", "tls", "server", SmtpSecurity::Tls, true, false, kPassword, true,
     Cat({kEhlo, kAuthOk, kEnvelope}), "", ""},
    {"TlsWithoutLogin", "tls", "server", SmtpSecurity::Tls, false, false, "", true,
     Cat({kEhlo, kEnvelope}), "", ""},
    {"TlsWithLoginOnlyOffered", "tls", "server", SmtpSecurity::Tls, true, true, kPassword, true,
     Cat({kEhlo, "AUTH LOGIN\r\n<user ok>\r\n<password ok>\r\n", kEnvelope}), "", ""},
    {"WrongPassword", "starttls", "server", SmtpSecurity::StartTls, true, false, "not-the-password",
     false, Cat({kEhlo, kStartTls, kEhlo, "AUTH PLAIN <mismatch>\r\nQUIT\r\n"}),
     std::string(kAuthBox) + "535 5.7.8 Authentication credentials invalid\r\n", ""},
    {"UnknownCaFromTheStart", "tls", "stranger", SmtpSecurity::Tls, true, false, kPassword, false,
     "", kCertificateBox, "unable to get local issuer certificate"},
    {"UnknownCaAfterStartTls", "starttls", "stranger", SmtpSecurity::StartTls, true, false,
     kPassword, false, Cat({kEhlo, kStartTls}), kCertificateBox,
     "unable to get local issuer certificate"},
    {"OtherHostFromTheStart", "tls", "other-host", SmtpSecurity::Tls, true, false, kPassword, false,
     "", kCertificateBox, "mismatch"},
    {"OtherHostAfterStartTls", "starttls", "other-host", SmtpSecurity::StartTls, false, false, "",
     false, Cat({kEhlo, kStartTls}), kCertificateBox, "mismatch"},
    // A user but no AUTH offered after TLS: no AUTH is sent, only QUIT.
    {"LoginNotOfferedFromTheStart", "tls", "server", SmtpSecurity::Tls, true, false, kPassword,
     false, Cat({kEhlo, "QUIT\r\n"}), kNoLoginBox, "250 HELP", true},
    {"LoginNotOfferedAfterStartTls", "starttls", "server", SmtpSecurity::StartTls, true, false,
     kPassword, false, Cat({kEhlo, kStartTls, kEhlo, "QUIT\r\n"}), kNoLoginBox, "250 HELP", true},
};

class AiosmtpdTlsTest : public ::testing::TestWithParam<TlsCase> {
protected:
    static void SetUpTestSuite() {
        certs_ = std::make_unique<TempDir>();
        const std::string script = std::string(KELMAR_MAIL_TEST_DIR) + "/make_test_certs.sh";
        certsMade_ =
            !certs_->path().empty() &&
            RunProcess({"/bin/sh", script, certs_->path().string()}, std::chrono::seconds(60)) == 0;
    }
    static void TearDownTestSuite() { certs_.reset(); }

    void SetUp() override {
        if (access(kPython, X_OK) != 0) MISSING_PREREQUISITE(kPython << " is not installed");
        if (!certsMade_) {
            MISSING_PREREQUISITE("the openssl command could not make the test certificates");
        }
        waitLimit_.Set(kWaitLimitMs);
        localTime_.Set(FixedLocalTime);
    }
    ScopedSeam<int> waitLimit_{CSocket::SetWaitLimitForTesting, 0};
    ScopedSeam<std::function<std::tm()>> localTime_{SetLocalTimeForTesting, nullptr};

    static std::string Cert(const std::string& name) { return (certs_->path() / name).string(); }

    static std::unique_ptr<TempDir> certs_;
    static bool certsMade_;
};

std::unique_ptr<TempDir> AiosmtpdTlsTest::certs_;
bool AiosmtpdTlsTest::certsMade_ = false;

TEST_P(AiosmtpdTlsTest, DeliversOrEndsAsAsked) {
    const TlsCase& c = GetParam();
    TempDir out;
    ASSERT_FALSE(out.path().empty());
    std::vector<std::string> args = {"--mode", c.mode,
                                     "--cert", Cert(std::string(c.cert) + ".pem"),
                                     "--key",  Cert(std::string(c.cert) + ".key")};
    if (c.noLoginOffered) {
        args.emplace_back("--no-login");
    } else if (c.login) {
        args.insert(args.end(), {"--user", kUser, "--password", kPassword});
    }
    if (c.loginOnly) args.emplace_back("--login-only");
    SinkProcess sink(out.path(), args);
    ASSERT_TRUE(sink.started());
    const unsigned port = sink.ReadPort();
    if (port == 0 && sink.Wait(std::chrono::seconds(5)) == kSkipExit) {
        MISSING_PREREQUISITE(kPython << " lacks aiosmtpd (Debian package python3-aiosmtpd)");
    }
    ASSERT_NE(port, 0U) << "the aiosmtpd sink did not start";

    SmtpOptions options;
    options.port = port;
    options.security = c.security;
    options.user = c.login ? kUser : "";
    options.password = SecretString(c.password);
    options.caFile = Cert("ca.pem");
    RecordingProgressBar bar;
    MessageBoxRecorder boxes;
    const std::vector<std::string> lines = {"127.0.0.1\t32\t0\t128\t"};
    const int result = SendLogMail(
        "127.0.0.1", "monitor@example.jp", "admin@example.jp", "テスト送信", 0, bar,
        [&lines] { return std::vector<std::string>(lines); }, options);

    EXPECT_EQ(result, c.delivered ? 1 : 0);
    // A session that got past the handshake ends with the client's QUIT or
    // close; one that did not is never seen by aiosmtpd.
    const int sinkExit =
        sink.Wait(std::chrono::seconds(c.delivered || !c.commands.empty() ? 20 : 1));
    std::string commands = ReadFile(out.path() / "commands.txt");
    if (c.delivered) {
        EXPECT_EQ(sinkExit, 0) << "the sink did not store the message";
        // QUIT is sent once the message is accepted; its arrival is not awaited.
        if (commands.ends_with("QUIT\r\n")) commands.resize(commands.size() - 6);
        EXPECT_EQ(bar.GetPos(), 0);
        EXPECT_TRUE(boxes.boxes.empty()) << boxes.Texts().front();
        EXPECT_EQ(ReadFile(out.path() / "subject.txt"), "テスト送信");
        EXPECT_EQ(ReadFile(out.path() / "mail_from.txt"), "monitor@example.jp");
        EXPECT_EQ(ReadFile(out.path() / "defects.txt"), "");
        EXPECT_NE(ReadFile(out.path() / "body.txt").find(lines.front()), std::string::npos);
        EXPECT_EQ(ReadFile(out.path() / "auth.txt"), !c.login      ? ""
                                                     : c.loginOnly ? "LOGIN alice"
                                                                   : "PLAIN alice");
    } else {
        EXPECT_EQ(bar.GetPos(), 2) << "the opening counts as the HELO stage";
        EXPECT_FALSE(std::filesystem::exists(out.path() / "message.eml"));
        ASSERT_EQ(boxes.boxes.size(), 1U);
        const std::string box = boxes.Texts().front();
        EXPECT_EQ(box.substr(0, c.box.size()), c.box) << box;
        EXPECT_NE(box.find(c.detail), std::string::npos) << box;
        EXPECT_EQ(box.find(kPassword), std::string::npos);
    }
    EXPECT_EQ(commands, c.commands);
}

INSTANTIATE_TEST_SUITE_P(Setups, AiosmtpdTlsTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// After a login, no copy that kelmar made of the password is left in this
// process's memory: neither the password nor the AUTH PLAIN credentials in
// base64, nor the second half of either (a freed buffer loses its first bytes
// to the allocator). The sink is a process of its own and the wire is
// encrypted, so what is found here was kelmar's. The test holds the texts
// only shifted.
TEST_F(AiosmtpdTlsTest, LeavesNoCopyOfThePasswordInMemory) {
    TempDir out;
    ASSERT_FALSE(out.path().empty());
    // Random letters: no half of it can turn up by chance.
    char password[41] = "pw-scan-";
    std::srand(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (std::size_t i = 8; i + 1 < sizeof password; ++i) password[i] = 'a' + std::rand() % 26;
    const std::size_t length = sizeof password - 1;
    const std::string passwordFile = (out.path() / "password").string();
    {
        const int fd = open(passwordFile.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, password, length), static_cast<ssize_t>(length));
        close(fd);
    }
    // "\0alice\0password", as AUTH PLAIN carries it.
    char credentials[64] = {};
    std::copy_n(kUser, std::strlen(kUser), credentials + 1);
    std::copy_n(password, length, credentials + 2 + std::strlen(kUser));
    std::string base64 =
        Base64Encode(std::string_view(credentials, 2 + std::strlen(kUser) + length));
    for (char& c : base64) c = static_cast<char>(c + 1);  // shifted in place
    const std::string_view shiftedBase64 = base64;
    const std::string shiftedPassword = Shifted(std::string_view(password, length));
    const std::vector<std::string> needles = {
        shiftedPassword, shiftedPassword.substr(length / 2), std::string(shiftedBase64),
        std::string(shiftedBase64.substr(shiftedBase64.size() / 2))};
    SmtpOptions options;
    options.password = SecretString(std::string_view(password, length));
    explicit_bzero(password, sizeof password);
    explicit_bzero(credentials, sizeof credentials);

    SinkProcess sink(out.path(),
                     {"--mode", "starttls", "--cert", Cert("server.pem"), "--key",
                      Cert("server.key"), "--user", kUser, "--password-file", passwordFile});
    ASSERT_TRUE(sink.started());
    const unsigned port = sink.ReadPort();
    if (port == 0 && sink.Wait(std::chrono::seconds(5)) == kSkipExit) {
        MISSING_PREREQUISITE(kPython << " lacks aiosmtpd (Debian package python3-aiosmtpd)");
    }
    ASSERT_NE(port, 0U) << "the aiosmtpd sink did not start";
    options.port = port;
    options.security = SmtpSecurity::StartTls;
    options.user = kUser;
    options.caFile = Cert("ca.pem");
    {
        const SmtpOptions delivered = std::move(options);
        RecordingProgressBar bar;
        MessageBoxRecorder boxes;
        ASSERT_EQ(SendLogMail("127.0.0.1", "monitor@example.jp", "admin@example.jp", "s", 0, bar,
                              nullptr, delivered),
                  1);
    }
    EXPECT_EQ(sink.Wait(std::chrono::seconds(20)), 0);
    EXPECT_EQ(ReadFile(out.path() / "auth.txt"), "PLAIN alice") << "the login did not happen";
    for (std::size_t i = 0; i < needles.size(); ++i) {
        EXPECT_FALSE(FoundInMemory(needles[i]))
            << (i < 2 ? "the password" : "the AUTH PLAIN line")
            << (i % 2 ? " (its second half)" : "") << " is left in memory";
    }
}

// TLS spoken to a server that answers in clear fails the handshake, with
// OpenSSL's words in the box and no command sent.
TEST(AiosmtpdTlsHandshakeTest, PlainServerFailsTheHandshake) {
    if (access(kPython, X_OK) != 0) MISSING_PREREQUISITE(kPython << " is not installed");
    TempDir out;
    SinkProcess sink(out.path());
    const unsigned port = sink.ReadPort();
    if (port == 0 && sink.Wait(std::chrono::seconds(5)) == kSkipExit) {
        MISSING_PREREQUISITE(kPython << " lacks aiosmtpd (Debian package python3-aiosmtpd)");
    }
    ASSERT_NE(port, 0U);
    const ScopedSeam<int> waitLimit{CSocket::SetWaitLimitForTesting, kWaitLimitMs};
    SmtpOptions options;
    options.port = port;
    options.security = SmtpSecurity::Tls;
    RecordingProgressBar bar;
    MessageBoxRecorder boxes;
    const int result = SendLogMail("127.0.0.1", "monitor@example.jp", "admin@example.jp", "s", 0,
                                   bar, nullptr, options);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(boxes.boxes.size(), 1U);
    const std::string box = boxes.Texts().front();
    EXPECT_EQ(box.rfind(kHandshakeBox, 0), 0U) << box;
    EXPECT_GT(box.size(), std::string(kHandshakeBox).size()) << "OpenSSL's words are missing";
    sink.Wait(std::chrono::seconds(10));
    // The sink reads the ClientHello as a line at most; no command follows it.
    const std::string commands = ReadFile(out.path() / "commands.txt");
    EXPECT_EQ(commands.find("QUIT"), std::string::npos) << commands;
    EXPECT_EQ(commands.find("EHLO"), std::string::npos) << commands;
}

}  // namespace
