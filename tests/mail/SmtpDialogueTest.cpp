// The SMTP dialogue of SendLogMail against a scripted server on loopback:
// what goes out, what the operator is shown, where the bar stops.
#include <gtest/gtest.h>

#include <array>
#include <ctime>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "MailTestSupport.h"
#include "ScriptedSmtpServer.h"
#include "mail/SendLogMail.h"
#include "platform/base/BlockingWait.h"
#include "platform/base/Clock.h"
#include "platform/tcp/Socket.h"
#include "platform/text/Cp932.h"
#include "tests/support/ScopedSeam.h"

namespace {

// Wait limit for the cases where the server's silence must end the delivery. The stubborn scripts
// pause three or five times this long, so the client gives up well before the server speaks again.
constexpr int kSilenceWaitLimitMs = 1000;

// The order of the client's dialogue. Each value indexes kGoodReplies, and kStepCount (six) sizes
// it.
enum Step { kGreeting, kHelo, kMailFrom, kRcptTo, kData, kEndOfData, kStepCount };

// The replies of a server that accepts everything, one per step.
const char* const kGoodReplies[kStepCount] = {
    "220 mx.example.jp ESMTP\r\n",
    "250 mx.example.jp\r\n",
    "250 2.1.0 Ok\r\n",
    "250 2.1.5 Ok\r\n",
    "354 End data with <CR><LF>.<CR><LF>\r\n",
    "250 2.0.0 Ok: queued as 1\r\n",
};

// What the server reads before it answers a step.
void AwaitClientPart(Step step, std::vector<ServerAction>& script) {
    // The server answers the greeting without reading anything. After DATA it reads the whole
    // message up to its terminator rather than one line.
    if (step == kEndOfData) {
        script.push_back(AwaitData());
    } else if (step != kGreeting) {
        script.push_back(AwaitLine());
    }
}

// A good dialogue whose step `failing` is answered by `failure` instead; the
// script ends there (the server then only reads).
std::vector<ServerAction> ScriptFailingAt(int failing, const std::vector<ServerAction>& failure) {
    // Walks the steps in order. At the failing step the client's part is still awaited, and
    // `failure` stands in for the good reply. For example, failing at kMailFrom gives: greeting,
    // await, 250 to HELO, await, then the failure actions.
    std::vector<ServerAction> script;
    for (int step = kGreeting; step < kStepCount; ++step) {
        AwaitClientPart(static_cast<Step>(step), script);
        // A negative `failing` never matches, so the loop runs through every step.
        if (step == failing) {
            script.insert(script.end(), failure.begin(), failure.end());
            return script;
        }
        script.push_back(Say(kGoodReplies[step]));
    }
    return script;
}

// A dialogue with the given reply for each step, in order.
std::vector<ServerAction> ScriptWithReplies(const std::vector<std::string>& replies) {
    std::vector<ServerAction> script;
    // Fewer replies than steps give a dialogue that stops early. For example, two replies give:
    // greeting, await HELO, second reply.
    for (std::size_t step = 0; step < replies.size(); ++step) {
        AwaitClientPart(static_cast<Step>(step), script);
        script.push_back(Say(replies[step]));
    }
    return script;
}

std::vector<ServerAction> GoodScript() {
    // -1 matches no step, so all six good replies are scripted.
    return ScriptFailingAt(-1, {});
}

bool EndsWith(const std::string& text, const std::string& tail) {
    // The size check comes first, so the subtraction below cannot wrap around.
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string ReadGolden(const std::string& name) {
    // Binary mode keeps the golden file's CRLFs byte for byte. A missing file reads as an empty
    // string, which the caller asserts against.
    std::ifstream in(std::string(KELMAR_MAIL_TEST_DIR) + "/golden/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Defaults for a delivery that succeeds: loopback, a sender whose domain gives the HELO argument,
// a Japanese subject and a single results line.
struct MailFields {
    std::string server = "127.0.0.1";
    std::string sender = "monitor@example.jp";
    std::string recipient = "admin@example.jp";
    std::string subject = "テスト送信";
    std::vector<std::string> lines = {"127.0.0.1\t32\t0\t128\t"};
};

class SmtpDialogueTest : public ::testing::Test {
protected:
    // Points the SMTP port seam at this server before sending. The lines callback counts its
    // calls, so tests can tell whether the results list was fetched at all. It captures `fields`
    // by reference, and `fields` outlives the call.
    int Deliver(ScriptedSmtpServer& server, int quiet = 0, const MailFields& fields = {}) {
        smtpPort_.Set(server.port());
        return SendLogMail(fields.server, fields.sender, fields.recipient, fields.subject, quiet,
                           bar_, [&] {
                               ++linesRead_;
                               return fields.lines;
                           });
    }

    // Each test starts with the default wait limit. The silence and stubborn cases shorten it.
    ScopedSeam<int> waitLimit_{CSocket::SetWaitLimitForTesting, kWaitLimitMs};
    // Starts at 0; only a stubborn case with a positive lifeLimitMs changes it.
    ScopedSeam<int> lifeLimit_{CSocket::SetLifeLimitForTesting, 0};
    // A fixed local time keeps the message's date stable, so it can match the golden file.
    ScopedSeam<std::function<std::tm()>> localTime_{SetLocalTimeForTesting, FixedLocalTime};
    // 0 until Deliver or a test sets the port of the server it started.
    ScopedSeam<UINT> smtpPort_{SetSmtpPortForTesting, 0};
    RecordingProgressBar bar_;
    MessageBoxRecorder boxes_;
    int linesRead_ = 0;
};

TEST_F(SmtpDialogueTest, DeliverySendsTheExactDialogueAndMessage) {
    ScriptedSmtpServer server(GoodScript());
    MailFields fields;
    // A host name rather than an address, so the resolving path is exercised as well.
    fields.server = "localhost";  // a name, answered by /etc/hosts
    fields.lines = {
        "127.0.0.1\t32\t0\t128\t",
        "",
        ".starts with a dot",
        "ERR gethostbyname [11001]\n\n\t",
        "テスト送信メール\t",
        std::string(75, 'a') + ".after a soft break",
        "長い行：" + std::string(40, '-') + "応答なし、再試行しています",
    };

    // SendLogMail returns 1 for a delivered message and 0 for any failure.
    EXPECT_EQ(Deliver(server, 0, fields), 1);

    const std::string golden = ReadGolden("report.eml");
    ASSERT_FALSE(golden.empty()) << "golden/report.eml is missing";
    // The HELO domain is the part of the sender after "@". The golden file holds everything sent
    // after DATA up to and including the terminator, and QUIT follows it.
    EXPECT_EQ(server.Received(),
              "HELO example.jp\r\nMAIL FROM:<monitor@example.jp>\r\nRCPT TO:<admin@example.jp>\r\n"
              "DATA\r\n" +
                  golden + "QUIT\r\n");
    EXPECT_EQ(bar_.lower(), 0);
    // The bar runs from 0 to 8. A good delivery steps through every position and is then reset to
    // 0.
    EXPECT_EQ(bar_.upper(), 8);
    EXPECT_EQ(bar_.positions(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 0}));
    EXPECT_TRUE(boxes_.boxes.empty());
    // The results list is read once, and only after DATA is accepted.
    EXPECT_EQ(linesRead_, 1);
}

// The message on the wire is 7-bit, CRLF-only, with no line over 998 bytes
// and no bare dot line, whatever the results list holds.
TEST_F(SmtpDialogueTest, MessageStaysWithinTheWireRulesForHostileLines) {
    // Every results line is built to break a naive writer: a 5000-byte dot run, a bare dot,
    // embedded CR/LF, high bytes and a zero byte, plus a 3000-byte subject.
    ScriptedSmtpServer server(GoodScript());
    MailFields fields;
    fields.subject = std::string(3000, 'S');
    fields.lines = {
        std::string(5000, '.'),     ".", "\r\n.\r\n", "a\rb\nc", std::string(255, '\xff'),
        std::string("nul\0byte", 8)};
    ASSERT_EQ(Deliver(server, 0, fields), 1);

    const std::string received = server.Received();
    // +6 skips the "DATA\r\n" command itself.
    const std::size_t begin = received.find("DATA\r\n") + 6;
    // The first CRLF-dot-CRLF after DATA is the terminator only if no line went out as a bare dot.
    // The next check confirms that only QUIT follows it.
    const std::size_t end = received.find("\r\n.\r\n", begin);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(received.substr(end), "\r\n.\r\nQUIT\r\n") << "the message ended early";
    // end + 2 keeps the CRLF of the last line, so every line in `message` ends in CRLF and the
    // loop below sees each one.
    const std::string message = received.substr(begin, end + 2 - begin);
    std::size_t start = 0;
    for (std::size_t eol; (eol = message.find("\r\n", start)) != std::string::npos;
         start = eol + 2) {
        const std::string line = message.substr(start, eol - start);
        EXPECT_LE(line.size(), 998U);
        EXPECT_NE(line, ".");
        for (const char c : line) {
            ASSERT_TRUE(c != '\r' && c != '\n' && c != '\0' && static_cast<unsigned char>(c) < 0x80)
                << "bad byte in line: " << line;
        }
    }
    // `start` reaching the end proves there is no trailing fragment without CRLF.
    EXPECT_EQ(start, message.size());
}

// `bar` is where the progress bar must be left when this step fails. `message` is the first line
// of the box for a reply error.
struct FailingStep {
    const char* name;
    Step step;
    int bar;
    const char* message;
};

constexpr FailingStep kFailingSteps[] = {
    {"Greeting", kGreeting, 1, "ERROR: SMTP サーバーから正常な応答が返ってきませんでした\r\n"},
    {"Helo", kHelo, 2, "ERROR: 送信に失敗しました(送信者エラー)\r\n"},
    {"MailFrom", kMailFrom, 3, "ERROR: 送信に失敗しました(送信者エラー)\r\n"},
    {"RcptTo", kRcptTo, 4, "ERROR: 送信エラーが発生しました\r\n"},
    {"Data", kData, 5, "ERROR: 送信エラーが発生しました(データ)\r\n"},
    {"EndOfData", kEndOfData, 7, "ERROR: 送信エラーが発生しました(メッセージ)\r\n"},
};

// A 4xx reply, a 5xx reply, the server closing its sending side, a connection reset, or no reply
// at all.
enum class Failure { kTransient, kPermanent, kClose, kReset, kSilence };

struct FailureKind {
    const char* name;
    Failure failure;
};

// Readable parameters in failure reports.
void PrintTo(const FailingStep& step, std::ostream* os) {
    *os << step.name;
}
void PrintTo(const FailureKind& kind, std::ostream* os) {
    *os << kind.name;
}

constexpr FailureKind kFailureKinds[] = {
    {"Reply4xx", Failure::kTransient}, {"Reply5xx", Failure::kPermanent},
    {"Close", Failure::kClose},        {"Reset", Failure::kReset},
    {"Silence", Failure::kSilence},
};

// The server's actions in place of the good reply. Silence scripts nothing, so the server only
// reads and the client must time out.
std::vector<ServerAction> FailureActions(Failure failure, Step step) {
    switch (failure) {
        case Failure::kTransient:
            return {Say("451 4.3.0 Try again later\r\n")};
        case Failure::kPermanent:
            return {Say("554 5.7.1 Rejected\r\n")};
        case Failure::kClose:
            return {CloseWrite()};
        // Before the greeting the client must be past its connect first.
        case Failure::kReset:
            return step == kGreeting ? std::vector{Pause(100), Reset()} : std::vector{Reset()};
        case Failure::kSilence:
            return {};
    }
    return {};
}

// Reply errors append the server's reply to the step's message. Socket errors show a fixed text
// with the error number, whatever the step.
std::string ExpectedBox(const FailingStep& step, Failure failure) {
    switch (failure) {
        case Failure::kTransient:
            return std::string(step.message) + "451 4.3.0 Try again later\r\n";
        case Failure::kPermanent:
            return std::string(step.message) + "554 5.7.1 Rejected\r\n";
        case Failure::kClose:
            return step.message;  // an empty reply adds nothing
        case Failure::kReset:
            return "ERROR: SMTP サーバーとの接続がリセットされました(エラー番号 10054)\r\n";
        case Failure::kSilence:
            return "ERROR: SMTP サーバーとの通信がタイムアウトしました(エラー番号 10060)\r\n";
    }
    return {};
}

// QUIT follows a reply error only, not a socket error.
bool QuitExpected(Failure failure) {
    return failure != Failure::kReset && failure != Failure::kSilence;
}

class FailingDialogueTest
    : public SmtpDialogueTest,
      public ::testing::WithParamInterface<std::tuple<FailingStep, FailureKind, bool>> {};

TEST_P(FailingDialogueTest, ShowsTheStepsMessageAndLeavesTheBarThere) {
    const auto& [step, kind, quiet] = GetParam();
    // Shortened so each silent case ends in about a second instead of the default wait.
    if (kind.failure == Failure::kSilence) waitLimit_.Set(kSilenceWaitLimitMs);
    ScriptedSmtpServer server(ScriptFailingAt(step.step, FailureActions(kind.failure, step.step)));

    EXPECT_EQ(Deliver(server, quiet ? 1 : 0), 0);

    const std::string received = server.Received();
    // EndsWith checks that QUIT is the last thing sent. Contains checks that it is absent after a
    // socket error.
    EXPECT_EQ(EndsWith(received, "QUIT\r\n"), QuitExpected(kind.failure)) << received;
    EXPECT_EQ(Contains(received, "QUIT\r\n"), QuitExpected(kind.failure));
    // Headers go out only after DATA was accepted, so only a failure at the end of data has them
    // in the transcript.
    EXPECT_EQ(Contains(received, "MIME-Version: 1.0\r\n"), step.step == kEndOfData);
    EXPECT_EQ(linesRead_, step.step == kEndOfData ? 1 : 0);
    // The bar stays where the failure happened rather than being reset.
    EXPECT_EQ(bar_.GetPos(), step.bar);
    EXPECT_EQ(bar_.upper(), 8);
    // Quiet hides the box only. The return value, the bar and the transcript are checked the same
    // way.
    if (quiet) {
        EXPECT_TRUE(boxes_.boxes.empty());
        return;
    }
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{ExpectedBox(step, kind.failure)});
}

// 6 steps × 5 failure kinds × quiet or not gives 60 tests, named for example
// "Helo_Reply5xx_Quiet".
INSTANTIATE_TEST_SUITE_P(Steps, FailingDialogueTest,
                         ::testing::Combine(::testing::ValuesIn(kFailingSteps),
                                            ::testing::ValuesIn(kFailureKinds), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name +
                                    (std::get<2>(info.param) ? "_Quiet" : "");
                         });

// The failure box uses the application's title as caption and the exclamation icon.
TEST_F(SmtpDialogueTest, BoxIsTheApplicationMessageBox) {
    ScriptedSmtpServer server(ScriptFailingAt(kMailFrom, {Say("550 5.1.0 Sender rejected\r\n")}));
    EXPECT_EQ(Deliver(server), 0);
    ASSERT_EQ(boxes_.boxes.size(), 1U);
    EXPECT_EQ(boxes_.boxes[0].text,
              "ERROR: 送信に失敗しました(送信者エラー)\r\n550 5.1.0 Sender rejected\r\n");
    EXPECT_EQ(boxes_.boxes[0].caption, AfxGetAppTitle());
    EXPECT_EQ(boxes_.boxes[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
}

// kEither is for cases where the server may stop reading before QUIT could arrive.
enum class Quit { kSent, kNotSent, kEither };

// One misbehaving server: its script, the expected result, the whole box text (empty for none),
// the bar position and whether QUIT ends the transcript.
struct OddServer {
    const char* name;
    std::vector<ServerAction> script;
    int result;
    std::string box;  // empty: none
    int bar;
    Quit quit;
};

void PrintTo(const OddServer& odd, std::ostream* os) {
    *os << odd.name;
}

class OddServerTest : public SmtpDialogueTest, public ::testing::WithParamInterface<OddServer> {};

// Every odd server must end in a definite result. The scripts end, so a client that kept waiting
// would fail through the wait limit.
TEST_P(OddServerTest, GivesItsMessageNeverAHang) {
    const OddServer& odd = GetParam();
    ScriptedSmtpServer server(odd.script);

    EXPECT_EQ(Deliver(server), odd.result);

    const std::string received = server.Received();
    // kEither skips the QUIT check.
    if (odd.quit != Quit::kEither) {
        EXPECT_EQ(EndsWith(received, "QUIT\r\n"), odd.quit == Quit::kSent);
    }
    EXPECT_EQ(bar_.GetPos(), odd.bar);
    if (odd.box.empty()) {
        EXPECT_TRUE(boxes_.boxes.empty());
    } else {
        EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{odd.box});
    }
}

// The step message for a HELO or MAIL FROM failure. Odd servers with this box and bar 2 were
// judged at HELO.
const std::string kSenderError = "ERROR: 送信に失敗しました(送信者エラー)\r\n";

// A reply is judged by its first three bytes, taken from a single receive of at most 254 bytes. So
// "250x" passes, "25" fails, and a 304-byte "554" reply shows as "554 " plus 250 "y". Text ends at
// a zero byte, so "25\0 0 Ok" is shown as "25". A CP932 reply is shown as Japanese text.
INSTANTIATE_TEST_SUITE_P(
    Servers, OddServerTest,
    ::testing::Values(
        // The rest of the greeting arrives later and is taken for the reply to HELO.
        OddServer{"GreetingInTwoSegments",
                  {Say("220-mx.example.jp first line\r\n"), AwaitLine(),
                   Say("220 mx.example.jp second line\r\n")},
                  0,
                  kSenderError + "220 mx.example.jp second line\r\n",
                  2,
                  Quit::kSent},
        OddServer{"GreetingInOneSegment",
                  ScriptWithReplies({"220-mx.example.jp first\r\n220 mx.example.jp second\r\n",
                                     kGoodReplies[1], kGoodReplies[2], kGoodReplies[3],
                                     kGoodReplies[4], kGoodReplies[5]}),
                  1, "", 0, Quit::kSent},
        OddServer{
            "CodesFollowedByAnythingPass",
            ScriptWithReplies({"220-", "250", "250x\r\n", "250-only line\r\n", "354\r\n", "250"}),
            1, "", 0, Quit::kSent},
        // One receive of 254 bytes each; the client leaves before the rest.
        OddServer{"ReplyOf10MBWithoutCrLf",
                  {Say("220 " + std::string(std::size_t{10} << 20, 'x'))},
                  0,
                  kSenderError + std::string(254, 'x'),
                  2,
                  Quit::kEither},
        OddServer{"ReplyShorterThanTheCode", ScriptWithReplies({kGoodReplies[0], "25"}), 0,
                  kSenderError + "25", 2, Quit::kSent},
        OddServer{
            "ReplyTextEndsAtAZeroByte",
            ScriptWithReplies({kGoodReplies[0], kGoodReplies[1], std::string("25\0 0 Ok\r\n", 10)}),
            0, kSenderError + "25", 3, Quit::kSent},
        OddServer{"ReplyInCp932IsShownReadable",
                  ScriptWithReplies({kGoodReplies[0], kGoodReplies[1], kGoodReplies[2],
                                     Utf8ToCp932("550 宛先が見つかりません\r\n")}),
                  0, "ERROR: 送信エラーが発生しました\r\n550 宛先が見つかりません\r\n", 4,
                  Quit::kSent},
        OddServer{"ReplyLongerThanTheBuffer",
                  ScriptWithReplies({kGoodReplies[0], kGoodReplies[1], kGoodReplies[2],
                                     kGoodReplies[3], "554 " + std::string(300, 'y') + "\r\n"}),
                  0, "ERROR: 送信エラーが発生しました(データ)\r\n554 " + std::string(250, 'y'), 5,
                  Quit::kSent}),
    [](const auto& info) { return std::string(info.param.name); });

// A server that cannot be reached: a loopback port nobody accepts on, or an empty name.
struct ConnectFailure {
    const char* name;
    const char* server;
};

void PrintTo(const ConnectFailure& failure, std::ostream* os) {
    *os << failure.name;
}

class ConnectFailureTest : public SmtpDialogueTest,
                           public ::testing::WithParamInterface<std::tuple<ConnectFailure, bool>> {
};

TEST_P(ConnectFailureTest, ShowsCouldNotConnectAndLeavesTheBarAtOne) {
    const auto& [failure, quiet] = GetParam();
    // Whatever port `closed` holds is expected to refuse the connect.
    const LoopbackPort closed(-1);
    smtpPort_.Set(closed.port());

    EXPECT_EQ(SendLogMail(failure.server, "monitor@example.jp", "admin@example.jp", "件名",
                          quiet ? 1 : 0, bar_,
                          [&] {
                              ++linesRead_;
                              return std::vector<std::string>{};
                          }),
              0);

    // The bar is set to 1 for the connect and is not moved again. The results list is never read.
    EXPECT_EQ(bar_.positions(), std::vector<int>{1});
    EXPECT_EQ(linesRead_, 0);
    // This failure uses its own English text, unlike the SMTP-step boxes.
    EXPECT_EQ(boxes_.Texts(), quiet ? std::vector<std::string>{}
                                    : std::vector<std::string>{"Could not connect to server"});
}

INSTANTIATE_TEST_SUITE_P(Servers, ConnectFailureTest,
                         ::testing::Combine(::testing::Values(ConnectFailure{"Refused",
                                                                             "127.0.0.1"},
                                                              ConnectFailure{"EmptyName", ""}),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_Quiet" : "");
                         });

// Texts of the fields as they reach the wire: the HELO domain, the commands
// and headers cut at a line break, CP932 bytes.
struct FieldCase {
    const char* name;
    std::string sender;
    std::string recipient;
    std::string subject;
    std::vector<std::string> sent;  // each must appear in the transcript
    std::string forbidden;          // must not appear anywhere
};

void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.name;
}

class FieldsOnTheWireTest : public SmtpDialogueTest,
                            public ::testing::WithParamInterface<FieldCase> {};

// Each field case runs a fully good dialogue, so only the text of the fields differs.
TEST_P(FieldsOnTheWireTest, ReachTheWireAsOneLineEach) {
    const FieldCase& c = GetParam();
    ScriptedSmtpServer server(GoodScript());
    MailFields fields;
    fields.sender = c.sender;
    fields.recipient = c.recipient;
    fields.subject = c.subject;

    EXPECT_EQ(Deliver(server, 0, fields), 1);

    const std::string received = server.Received();
    for (const std::string& part : c.sent) EXPECT_TRUE(Contains(received, part)) << part;
    // An empty `forbidden` skips the check, since every string contains the empty string.
    if (!c.forbidden.empty()) {
        EXPECT_FALSE(Contains(received, c.forbidden)) << received;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, FieldsOnTheWireTest,
    ::testing::Values(
        FieldCase{"SenderWithoutAt",
                  "nobody",
                  "admin@example.jp",
                  "s",
                  {"HELO nobody\r\nMAIL FROM:<nobody>\r\n", "From: <nobody>\r\n"},
                  ""},
        FieldCase{"EmptySender",
                  "",
                  "admin@example.jp",
                  "s",
                  {"HELO \r\nMAIL FROM:<>\r\n", "From: <>\r\n"},
                  ""},
        FieldCase{"TwoAtSigns",
                  "a@b@c.example",
                  "admin@example.jp",
                  "s",
                  {"HELO b@c.example\r\nMAIL FROM:<a@b@c.example>\r\n"},
                  ""},
        // "ァ" is 83 40 in CP932: its trail byte is no "@".
        FieldCase{"AtByteInsideACharacter",
                  "ァ",
                  "admin@example.jp",
                  "s",
                  {"HELO \x83\x40\r\nMAIL FROM:<\x83\x40>\r\n"},
                  ""},
        FieldCase{
            "JapaneseDomain", "監視@例.jp", "admin@example.jp", "s", {"HELO \x97\xe1.jp\r\n"}, ""},
        FieldCase{"SeveralRecipientsAsTyped",
                  "monitor@example.jp",
                  "a@x.example, b@y.example",
                  "s",
                  {"RCPT TO:<a@x.example, b@y.example>\r\n", "To: <a@x.example, b@y.example>\r\n"},
                  ""},
        FieldCase{
            "SenderWithCrLf",
            "monitor@example.jp\r\nRCPT TO:<evil@attacker.example>",
            "admin@example.jp",
            "s",
            {"HELO example.jp\r\nMAIL FROM:<monitor@example.jp>\r\nRCPT TO:<admin@example.jp>\r\n",
             "From: <monitor@example.jp>\r\n"},
            "evil"},
        FieldCase{"RecipientWithLf",
                  "monitor@example.jp",
                  "admin@example.jp\nRCPT TO:<evil@attacker.example>",
                  "s",
                  {"RCPT TO:<admin@example.jp>\r\nDATA\r\n", "To: <admin@example.jp>\r\n"},
                  "evil"},
        FieldCase{"RecipientWithCr",
                  "monitor@example.jp",
                  "admin@example.jp\rX-Evil: 1",
                  "s",
                  {"RCPT TO:<admin@example.jp>\r\nDATA\r\n"},
                  "Evil"},
        FieldCase{"SubjectWithCrLf",
                  "monitor@example.jp",
                  "admin@example.jp",
                  "件名\r\nBcc: evil@attacker.example",
                  {"Subject: =?Shift_JIS?Q?=8c=8f=96=bc?=\r\nContent-Type:"},
                  "evil"},
        FieldCase{"SenderWithZeroByte",
                  std::string("monitor@example.jp\0evil", 23),
                  "admin@example.jp",
                  "s",
                  {"MAIL FROM:<monitor@example.jp>\r\n"},
                  "evil"}),
    [](const auto& info) { return std::string(info.param.name); });

// Servers that hold a delivery. Each ends within its bound (60 s without
// progress, 5 minutes in all, shortened here) with the socket-error box,
// nothing is sent after the failure, and the window repaints meanwhile.
const std::string kTimedOutBox =
    "ERROR: SMTP サーバーとの通信がタイムアウトしました(エラー番号 10060)\r\n";
// The socket-error box for a reset, shared by the stubborn case that resets mid-message.
const std::string kResetBox =
    "ERROR: SMTP サーバーとの接続がリセットされました(エラー番号 10054)\r\n";

// `hugeList` forces the client to block while sending. A lifeLimitMs of 0 leaves the life limit as
// the fixture set it.
struct StubbornServer {
    const char* name;
    std::vector<ServerAction> script;
    bool hugeList;  // a results list far larger than both sides' socket buffers
    int lifeLimitMs;
    std::string box;
    std::string lastSent;  // the transcript ends with it; empty: mid-message
};

void PrintTo(const StubbornServer& stubborn, std::ostream* os) {
    *os << stubborn.name;
}

// A good dialogue up to the 354 reply to DATA, then the actions.
std::vector<ServerAction> ScriptIntoData(std::vector<ServerAction> then) {
    // Five good replies, the last being 354. `then` acts while the client is sending the message.
    std::vector<ServerAction> script = ScriptWithReplies(
        {kGoodReplies[0], kGoodReplies[1], kGoodReplies[2], kGoodReplies[3], kGoodReplies[4]});
    script.insert(script.end(), then.begin(), then.end());
    return script;
}

class StubbornServerTest : public SmtpDialogueTest,
                           public ::testing::WithParamInterface<StubbornServer> {
protected:
    // The counter is static so the captureless hook lambda can reach it. It is reset here because
    // its value would otherwise carry over from the previous test.
    void SetUp() override {
        SmtpDialogueTest::SetUp();
        waitLimit_.Set(kSilenceWaitLimitMs);
        repaints_ = 0;
        SetBlockingWaitHook([] { ++repaints_; });
    }
    void TearDown() override {
        // Cleared before the fixture's own teardown, so later tests do not count into this one's
        // counter.
        SetBlockingWaitHook(nullptr);
        SmtpDialogueTest::TearDown();
    }
    static inline int repaints_ = 0;
};

TEST_P(StubbornServerTest, EndsWithTheSocketErrorBoxAndSendsNothingMore) {
    const StubbornServer& stubborn = GetParam();
    // The wait limit goes back to its default, so the server's slow but steady reading never trips
    // it.
    if (stubborn.lifeLimitMs > 0) {
        // Progress never stops for a whole wait limit: only the life limit ends it.
        waitLimit_.Set(kWaitLimitMs);
        lifeLimit_.Set(stubborn.lifeLimitMs);
    }
    ScriptedSmtpServer server(stubborn.script);
    MailFields fields;
    // 80000 lines × 200 bytes is 16,000,000 bytes.
    if (stubborn.hugeList) fields.lines.assign(80000, std::string(200, 'r'));  // 16 MB

    EXPECT_EQ(Deliver(server, 0, fields), 0);

    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{stubborn.box});
    // Repaints are counted only for time-outs, where the client blocked long enough for the hook
    // to run.
    if (stubborn.box == kTimedOutBox) {
        EXPECT_GT(repaints_, 0);
    }
    const std::string received = server.Received();
    // After a socket error nothing more is sent, not even QUIT.
    EXPECT_FALSE(Contains(received, "QUIT\r\n"));
    // For the cases that fail mid-message, the terminator must not have gone out either.
    if (stubborn.lastSent.empty()) {
        EXPECT_FALSE(Contains(received, "\r\n.\r\n")) << "the message was ended after a failure";
    } else {
        EXPECT_TRUE(EndsWith(received, stubborn.lastSent)) << received;
    }
}

// A server that reads HELO and then stalls; one that stops reading during a 16 MB message; one
// that reads 16384 bytes at a time under a 2000 ms life limit; and one that rejects mid-message
// and then resets, which gives the reset box instead.
INSTANTIATE_TEST_SUITE_P(
    Servers, StubbornServerTest,
    ::testing::Values(
        StubbornServer{"StallsAfterTheGreeting",
                       {Say(kGoodReplies[0]), AwaitLine(), Pause(3 * kSilenceWaitLimitMs)},
                       false,
                       0,
                       kTimedOutBox,
                       "HELO example.jp\r\n"},
        StubbornServer{"StopsReadingDuringData", ScriptIntoData({Pause(5 * kSilenceWaitLimitMs)}),
                       true, 0, kTimedOutBox, ""},
        StubbornServer{"ReadsSlowly", ScriptIntoData({ReadSlowly(16384)}), true, 2000, kTimedOutBox,
                       ""},
        StubbornServer{"RejectsDuringDataAndResets",
                       ScriptIntoData({Say("554 5.3.4 Message too big\r\n"), Pause(200), Reset()}),
                       true, 0, kResetBox, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A connect that the server never completes (its accept queue is full) ends
// at the wait limit in the socket-error box, as every other time-out does.
TEST_F(SmtpDialogueTest, ConnectTimeOutShowsTheSocketErrorBox) {
    // The connect must be abandoned at this shortened wait limit, not at the system's own connect
    // time-out.
    waitLimit_.Set(kSilenceWaitLimitMs);
    const LoopbackPort full(0);
    std::array<CSocket, 4> fillers;
    bool queueFull = false;
    // Fillers connect until one is not accepted, which shows the accept queue is full. Each
    // successful filler holds a queue slot until the end of the test.
    for (CSocket& filler : fillers) {
        ASSERT_TRUE(filler.Create());
        queueFull = !filler.Connect("127.0.0.1", full.port());
        if (queueFull) break;
    }
    // If all four connect, a full queue cannot be made on this system.
    if (!queueFull) GTEST_SKIP() << "this kernel completes handshakes beyond the accept queue";
    smtpPort_.Set(full.port());
    EXPECT_EQ(SendLogMail("127.0.0.1", "monitor@example.jp", "admin@example.jp", "件名", 0, bar_,
                          [] { return std::vector<std::string>{}; }),
              0);
    // Names the wrong exit explicitly, so the failure report says more than that the texts differ.
    if (boxes_.Texts() == std::vector<std::string>{"Could not connect to server"}) {
        ADD_FAILURE() << "a connect time-out took the connect-failure exit";
    }
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{kTimedOutBox});
    // As with a refused connect, the bar stops at 1.
    EXPECT_EQ(bar_.positions(), std::vector<int>{1});
}

}  // namespace
