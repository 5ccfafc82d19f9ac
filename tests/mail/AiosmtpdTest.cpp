// A delivery to a real SMTP server: Debian's aiosmtpd on loopback, run by
// Debian's own Python, which also reads the stored message back.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "MailTestSupport.h"
#include "mail/SendLogMail.h"
#include "platform/base/Atoi.h"
#include "platform/base/Clock.h"
#include "tests/support/ChildWait.h"
#include "tests/support/ScopedSeam.h"

extern char** environ;

namespace {

constexpr const char* kPython = "/usr/bin/python3";
constexpr int kSkipExit = 77;

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string WithoutCr(std::string text) {
    std::erase(text, '\r');
    return text;
}

// The sink process: started with a pipe on its standard output, waited for
// within a bound and killed past it.
class SinkProcess {
public:
    explicit SinkProcess(const std::filesystem::path& outDir) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const std::string script = std::string(KELMAR_MAIL_TEST_DIR) + "/smtp_sink.py";
        const std::string dir = outDir.string();
        char* argv[] = {const_cast<char*>(kPython), const_cast<char*>("-I"),
                        const_cast<char*>(script.c_str()), const_cast<char*>(dir.c_str()), nullptr};
        if (posix_spawn(&pid_, kPython, &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        stdout_ = out[0];
    }
    ~SinkProcess() {
        if (pid_ > 0 && Wait(std::chrono::seconds(0)) < -1) kill(pid_, SIGKILL);
        Wait(std::chrono::seconds(5));
        if (stdout_ >= 0) close(stdout_);
    }

    // The port printed on the first line, or 0 when the process ends first.
    unsigned ReadPort() {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (line.find('\n') == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd p{stdout_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[64];
            const ssize_t n = read(stdout_, buf, sizeof buf);
            if (n <= 0) return 0;
            line.append(buf, static_cast<std::size_t>(n));
        }
        return static_cast<unsigned>(Atoi(line));
    }

    // The exit status once the process has ended within the bound; -2 when it
    // is still running, -1 when it did not exit normally.
    int Wait(std::chrono::seconds bound) {
        if (pid_ <= 0) return -1;
        if (exited_) return status_;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(bound).count();
        const int status = WaitForChild(pid_, static_cast<int>(ms));
        if (status == kChildStillRunning) return -2;
        exited_ = true;
        status_ = status;
        return status_;
    }

    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
    int stdout_ = -1;
    bool exited_ = false;
    int status_ = -1;
};

class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/kelmar-mail-XXXXXX";
        if (mkdtemp(pattern) != nullptr) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

TEST(AiosmtpdDeliveryTest, ArrivesWholeAndReadable) {
    if (access(kPython, X_OK) != 0) GTEST_SKIP() << kPython << " is not installed";
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    SinkProcess sink(dir.path());
    ASSERT_TRUE(sink.started());
    const unsigned port = sink.ReadPort();
    if (port == 0 && sink.Wait(std::chrono::seconds(5)) == kSkipExit) {
        GTEST_SKIP() << kPython << " lacks aiosmtpd (Debian package python3-aiosmtpd)";
    }
    ASSERT_NE(port, 0U) << "the aiosmtpd sink did not start";

    const std::vector<std::string> lines = {
        "127.0.0.1\t32\t0\t128\t",
        ".先頭がドットの行",
        "応答なし：" + std::string(100, '=') + "（タイムアウト）",
    };
    RecordingProgressBar bar;
    MessageBoxRecorder boxes;
    const ScopedSeam localTime(SetLocalTimeForTesting, FixedLocalTime);
    const ScopedSeam smtpPort(SetSmtpPortForTesting, port);
    const int result =
        SendLogMail("127.0.0.1", "monitor@example.jp", "admin@example.jp", "テスト送信", 0, bar,
                    [&lines] { return std::vector<std::string>(lines); });

    EXPECT_EQ(result, 1);
    EXPECT_EQ(bar.GetPos(), 0);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.Texts().front();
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
    ASSERT_EQ(body.substr(0, expected.size()), expected);
    EXPECT_EQ(body.find_first_not_of('\n', expected.size()), std::string::npos)
        << "more than empty lines after the results: " << body.substr(expected.size());
}

}  // namespace
