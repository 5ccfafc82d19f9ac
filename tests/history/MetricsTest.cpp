// The metrics file: label values escaped as the exposition format says, the
// families and their samples, a host listed twice as one series, the file
// replaced whole with mode 0644 (a reader during a write never sees half of
// it), and the real tools: promtool checks the file, and node_exporter's
// textfile collector (started here on 127.0.0.1) serves its values.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "history/MetricsExporter.h"
#include "history/MetricsText.h"
#include "platform/store/Files.h"
#include "tests/history/HistoryTestSupport.h"
#include "tests/support/ChildWait.h"
#include "tests/support/LoopbackPort.h"

extern char** environ;

namespace {

using ::testing::HasSubstr;

constexpr const char* kPromtool = "/usr/bin/promtool";
constexpr const char* kNodeExporter = "/usr/bin/prometheus-node-exporter";

struct EscapeCase {
    const char* name;
    const char* value;
    const char* escaped;
};

const EscapeCase kEscapeCases[] = {
    {"Plain", "127.0.0.1", "127.0.0.1"},          {"Quote", "a\"b", "a\\\"b"},
    {"Backslash", "c:\\hosts", "c:\\\\hosts"},    {"LineFeed", "a\nb", "a\\nb"},
    {"Japanese", "本社サーバー", "本社サーバー"}, {"AllAtOnce", "\\\"\n", "\\\\\\\"\\n"},
};

class LabelEscapeTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(LabelEscapeTest, EscapesBackslashQuoteAndLineFeed) {
    EXPECT_EQ(EscapeLabelValue(GetParam().value), GetParam().escaped);
}

INSTANTIATE_TEST_SUITE_P(Values, LabelEscapeTest, testing::ValuesIn(kEscapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

ProbeOutcome Outcome(const std::string& host, int family, int sent, int received, long rttMs) {
    ProbeOutcome outcome;
    outcome.host = host;
    outcome.address = host;
    outcome.family = family;
    outcome.sent = sent;
    outcome.received = received;
    if (received > 0) {
        outcome.rttMinMs = outcome.rttMaxMs = rttMs;
        outcome.rttSumMs = rttMs * received;
        outcome.hopLimit = 64;
    }
    outcome.failed = received < sent || sent == 0;
    outcome.durationMs = 4 * rttMs + 1;
    return outcome;
}

constexpr std::int64_t kNow = 1797126446;

// An answering IPv4 host and a silent IPv6 one: the silent one has no round
// trip and no hop limit, so it is absent from those two families.
TEST(MetricsTextTest, EachFamilyHasHelpTypeAndOneSampleAHost) {
    const std::vector<MetricsTarget> targets = {
        {"127.0.0.1", 4, true, 0.009, 0.002, 64, 8, 8, kNow},
        {"v6 \"host\"", 6, false, 2.0, std::nullopt, std::nullopt, 1, 0, kNow + 2},
    };
    const std::string expected =
        "# HELP probe_success Whether the last probe of the host succeeded (1) or failed (0).\n"
        "# TYPE probe_success gauge\n"
        "probe_success{target=\"127.0.0.1\",ip_protocol=\"ip4\"} 1\n"
        "probe_success{target=\"v6 \\\"host\\\"\",ip_protocol=\"ip6\"} 0\n"
        "# HELP probe_duration_seconds How long the last probe of the host took, its name's "
        "resolution included.\n"
        "# TYPE probe_duration_seconds gauge\n"
        "probe_duration_seconds{target=\"127.0.0.1\",ip_protocol=\"ip4\"} 0.009\n"
        "probe_duration_seconds{target=\"v6 \\\"host\\\"\",ip_protocol=\"ip6\"} 2\n"
        "# HELP probe_icmp_duration_seconds Mean round trip of the last probe's echo replies, by "
        "phase.\n"
        "# TYPE probe_icmp_duration_seconds gauge\n"
        "probe_icmp_duration_seconds{target=\"127.0.0.1\",ip_protocol=\"ip4\",phase=\"rtt\"} "
        "0.002\n"
        "# HELP probe_icmp_reply_hop_limit TTL or hop limit of the last echo reply of the last "
        "probe.\n"
        "# TYPE probe_icmp_reply_hop_limit gauge\n"
        "probe_icmp_reply_hop_limit{target=\"127.0.0.1\",ip_protocol=\"ip4\"} 64\n"
        "# HELP kelmar_echo_requests_total Echo requests sent to the host since kelmar started.\n"
        "# TYPE kelmar_echo_requests_total counter\n"
        "kelmar_echo_requests_total{target=\"127.0.0.1\",ip_protocol=\"ip4\"} 8\n"
        "kelmar_echo_requests_total{target=\"v6 \\\"host\\\"\",ip_protocol=\"ip6\"} 1\n"
        "# HELP kelmar_echo_replies_total Echo replies received from the host since kelmar "
        "started.\n"
        "# TYPE kelmar_echo_replies_total counter\n"
        "kelmar_echo_replies_total{target=\"127.0.0.1\",ip_protocol=\"ip4\"} 8\n"
        "kelmar_echo_replies_total{target=\"v6 \\\"host\\\"\",ip_protocol=\"ip6\"} 0\n"
        "# HELP kelmar_last_check_timestamp_seconds When the last probe of the host ended, in "
        "seconds since 1970 (UTC).\n"
        "# TYPE kelmar_last_check_timestamp_seconds gauge\n"
        "kelmar_last_check_timestamp_seconds{target=\"127.0.0.1\",ip_protocol=\"ip4\"} "
        "1797126446\n"
        "kelmar_last_check_timestamp_seconds{target=\"v6 \\\"host\\\"\",ip_protocol=\"ip6\"} "
        "1797126448\n";
    EXPECT_EQ(FormatMetrics(targets), expected);
    EXPECT_EQ(FormatMetrics({}), "");
}

class MetricsExporterTest : public testing::Test {
protected:
    void SetUp() override { clock.now = kNow; }

    // Two runs over an answering host listed twice and a silent one, with a
    // selection probe between them.
    void TwoRuns() {
        exporter.AddProbe(Outcome("127.0.0.1", 4, 4, 4, 1), true);
        exporter.AddProbe(Outcome("127.1.1.2", 4, 1, 0, 0), true);
        exporter.AddProbe(Outcome("127.0.0.1", 4, 4, 4, 2), true);
        ASSERT_TRUE(exporter.EndRun());
        exporter.AddProbe(Outcome("127.1.1.2", 4, 1, 0, 0), false);
        clock.now += 60;
        exporter.AddProbe(Outcome("127.0.0.1", 4, 4, 4, 3), true);
        exporter.AddProbe(Outcome("本社,\"web\"", 4, 0, 0, 0), true);
        ASSERT_TRUE(exporter.EndRun());
    }

    HistoryTempDir dir;
    TestClock clock;
    CMetricsExporter exporter{dir.Path(), std::ref(clock)};
};

// The file shows the last run's hosts; the counters count every probe,
// the selection's too; a host listed twice is one series.
TEST_F(MetricsExporterTest, FileShowsTheLastRunWithCountersSinceTheStart) {
    TwoRuns();
    const std::string text = ReadFile(exporter.Path());
    EXPECT_THAT(text, HasSubstr("kelmar_echo_requests_total{target=\"127.0.0.1\","
                                "ip_protocol=\"ip4\"} 12\n"));
    EXPECT_THAT(text, HasSubstr("probe_icmp_duration_seconds{target=\"127.0.0.1\","
                                "ip_protocol=\"ip4\",phase=\"rtt\"} 0.003\n"));
    EXPECT_THAT(text,
                HasSubstr("probe_success{target=\"本社,\\\"web\\\"\",ip_protocol=\"ip4\"} 0\n"));
    EXPECT_THAT(text, HasSubstr("kelmar_last_check_timestamp_seconds{target=\"127.0.0.1\","
                                "ip_protocol=\"ip4\"} 1797126506\n"));
    EXPECT_THAT(text, testing::Not(HasSubstr("127.1.1.2")));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 * 7 + 2 + 2 + 1 + 1 + 2 + 2 + 2)
        << text;
    EXPECT_THAT(text, testing::Not(HasSubstr("job=")));
    EXPECT_THAT(text, testing::Not(HasSubstr("instance=")));
}

// Mode 0644 whatever the umask, and no temporary left in the folder.
TEST_F(MetricsExporterTest, FileIsWorldReadableAndAlone) {
    const mode_t previous = umask(077);
    TwoRuns();
    umask(previous);
    struct stat info {};
    ASSERT_EQ(stat(exporter.Path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644U);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    EXPECT_THAT(names, testing::ElementsAre("kelmar.prom"));
}

TEST(MetricsExporterFailureTest, MissingFolderFailsWithItsErrorAndWritesNothing) {
    HistoryTempDir dir;
    CMetricsExporter exporter(dir.File("missing"), [] { return kNow; });
    exporter.AddProbe(Outcome("127.0.0.1", 4, 4, 4, 1), true);
    int error = 0;
    EXPECT_FALSE(exporter.EndRun(&error));
    EXPECT_EQ(error, ENOENT);
}

// A reader reading again and again while the file is replaced with one of
// two large contents sees one or the other whole, never a mixture or a part.
TEST(AtomicFileTest, ReaderDuringAWriteNeverSeesAHalfFile) {
    HistoryTempDir dir;
    const std::string path = dir.File("kelmar.prom");
    const std::string first(300000, 'a');
    const std::string second = std::string(200000, 'b') + "\n";
    ASSERT_TRUE(WriteFileAtomically(path, first, 0644, false));
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 300; ++i)
            WriteFileAtomically(path, i % 2 == 0 ? second : first, 0644, false);
        done = true;
    });
    int reads = 0;
    int torn = 0;
    while (!done && reads < 100000) {
        const std::string seen = ReadFile(path);
        if (seen != first && seen != second) ++torn;
        ++reads;
    }
    writer.join();
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_GT(reads, 0);
}

// Runs a program with its output captured; its exit status, or -1.
int RunCapturing(const std::vector<std::string>& args, const std::string& input,
                 std::string& output) {
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    if (spawned != 0) {
        close(in[1]);
        close(out[0]);
        return -1;
    }
    if (write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        output = "short write";
    close(in[1]);
    char buffer[4096];
    for (int round = 0; round < 1000; ++round) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    const int status = WaitForChild(pid, 10000);
    if (status == kChildStillRunning) {
        kill(pid, SIGKILL);
        WaitForChild(pid, 10000);
        return -1;
    }
    return status;
}

TEST_F(MetricsExporterTest, PromtoolFindsNothingToSayOfTheFile) {
    if (access(kPromtool, X_OK) != 0)
        GTEST_SKIP() << "promtool is not installed (Debian package prometheus)";
    TwoRuns();
    std::string output;
    EXPECT_EQ(RunCapturing({kPromtool, "check", "metrics"}, ReadFile(exporter.Path()), output), 0)
        << output;
    EXPECT_EQ(output, "");
}

// GET /metrics on 127.0.0.1:port; the body, empty when it could not be had
// within a few seconds.
std::string FetchMetrics(unsigned port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET /metrics HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
            char buffer[8192];
            for (int round = 0; round < 100; ++round) {
                pollfd p{fd, POLLIN, 0};
                if (poll(&p, 1, 100) <= 0) continue;
                const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                reply.append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    close(fd);
    const auto body = reply.find("\r\n\r\n");
    return body == std::string::npos ? std::string() : reply.substr(body + 4);
}

TEST_F(MetricsExporterTest, NodeExporterServesTheValues) {
    if (access(kNodeExporter, X_OK) != 0)
        GTEST_SKIP() << "node_exporter is not installed (Debian package prometheus-node-exporter)";
    TwoRuns();
    unsigned port = 0;
    {
        const LoopbackPort free(-1);
        port = free.port();
    }
    const std::vector<std::string> args = {kNodeExporter,
                                           "--web.listen-address=127.0.0.1:" + std::to_string(port),
                                           "--collector.disable-defaults", "--collector.textfile",
                                           "--collector.textfile.directory=" + dir.Path()};
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, kNodeExporter, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    std::string body;
    for (int round = 0; round < 100 && body.empty(); ++round) {
        body = FetchMetrics(port);
        if (body.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGTERM);
    if (WaitForChild(pid, 10000) == kChildStillRunning) {
        kill(pid, SIGKILL);
        WaitForChild(pid, 10000);
    }
    ASSERT_FALSE(body.empty()) << "node_exporter did not answer on port " << port;
    // The collector sorts labels by name.
    EXPECT_THAT(body, HasSubstr("probe_success{ip_protocol=\"ip4\",target=\"127.0.0.1\"} 1\n"));
    EXPECT_THAT(body, HasSubstr("kelmar_echo_replies_total{ip_protocol=\"ip4\","
                                "target=\"127.0.0.1\"} 12\n"));
    EXPECT_THAT(body, HasSubstr("probe_icmp_duration_seconds{ip_protocol=\"ip4\",phase=\"rtt\","
                                "target=\"127.0.0.1\"} 0.003\n"));
    EXPECT_THAT(body, HasSubstr("target=\"本社,\\\"web\\\"\""));
    EXPECT_THAT(body, HasSubstr("node_textfile_scrape_error 0\n"));
}

}  // namespace
