// A delivery to a real SMTP server: Debian's aiosmtpd on loopback, run by
// Debian's own Python, which also reads the stored message back.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "MailTestSupport.h"
#include "mail/SendLogMail.h"
#include "platform/base/Clock.h"
#include "tests/mail/AiosmtpdSink.h"
#include "tests/support/Prerequisite.h"
#include "tests/support/ScopedSeam.h"

namespace {

// Removes every CR, so the stored CRLF body compares against the LF text expected below.
std::string WithoutCr(std::string text) {
    std::erase(text, '\r');
    return text;
}

TEST(AiosmtpdDeliveryTest, ArrivesWholeAndReadable) {
    if (access(kPython, X_OK) != 0) MISSING_PREREQUISITE(kPython << " is not installed");
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    SinkProcess sink(dir.path());
    ASSERT_TRUE(sink.started());
    const unsigned port = sink.ReadPort();
    // Port 0 with exit 77 means the sink found no aiosmtpd, so the test is skipped rather than
    // failed.
    if (port == 0 && sink.Wait(std::chrono::seconds(5)) == kSkipExit) {
        MISSING_PREREQUISITE(kPython << " lacks aiosmtpd (Debian package python3-aiosmtpd)");
    }
    ASSERT_NE(port, 0U) << "the aiosmtpd sink did not start";

    // A line opening with a dot exercises SMTP dot handling, and the 100 '=' signs make a long
    // line; each must arrive exactly as given.
    const std::vector<std::string> lines = {
        "127.0.0.1\t32\t0\t128\t",
        ".先頭がドットの行",
        "応答なし：" + std::string(100, '=') + "（タイムアウト）",
    };
    RecordingProgressBar bar;
    MessageBoxRecorder boxes;
    // Fixes the clock, which explains both the Date header checked below and the header line of
    // the body.
    const ScopedSeam<std::function<std::tm()>> localTime{SetLocalTimeForTesting, FixedLocalTime};
    // Points the delivery at the sink's port.
    const ScopedSeam<UINT> smtpPort{SetSmtpPortForTesting, port};
    const int result =
        SendLogMail("127.0.0.1", "monitor@example.jp", "admin@example.jp", "テスト送信", 0, bar,
                    [&lines] { return std::vector<std::string>(lines); });

    EXPECT_EQ(result, 1);
    EXPECT_EQ(bar.GetPos(), 0);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.Texts().front();
    // The sink exits with 0 only after storing the message; its files are read only after that.
    ASSERT_EQ(sink.Wait(std::chrono::seconds(20)), 0) << "the sink failed to store the message";

    const auto& out = dir.path();
    EXPECT_EQ(ReadFile(out / "mail_from.txt"), "monitor@example.jp");
    EXPECT_EQ(ReadFile(out / "rcpt_tos.txt"), "admin@example.jp");
    EXPECT_EQ(ReadFile(out / "subject.txt"), "テスト送信");
    EXPECT_EQ(ReadFile(out / "from.txt"), "monitor@example.jp");
    EXPECT_EQ(ReadFile(out / "to.txt"), "admin@example.jp");
    EXPECT_EQ(ReadFile(out / "date.txt"), "2001-03-05T09:07:02+09:00");
    EXPECT_EQ(ReadFile(out / "charset.txt"), "shift_jis");
    EXPECT_EQ(ReadFile(out / "defects.txt"), "");

    std::string expected =
        "===== ＫＥＬＭＡＲメールログ =====\n\n----- Auto PINGing:2001/03/05 09:07:02 -----\n\n";
    for (const std::string& line : lines) expected += line + "\n";
    const std::string body = WithoutCr(ReadFile(out / "body.txt"));
    // The body must start with the header and the lines in order; after them only empty lines are
    // allowed.
    ASSERT_EQ(body.substr(0, expected.size()), expected);
    EXPECT_EQ(body.find_first_not_of('\n', expected.size()), std::string::npos)
        << "more than empty lines after the results: " << body.substr(expected.size());
}

}  // namespace
