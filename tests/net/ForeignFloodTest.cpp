// The flood of foreign ICMP datagrams of tests/fault/ForeignDatagramsTest.cpp
// on real sockets among the test hosts (root: a raw socket sends them): up to
// 10,000 datagrams between 127.x addresses of the test namespace, for 30 s at
// most, while a real probe waits. The probe still finds its four answers (the
// slow host) or its time-out (the silent host), and it ends while the flood
// goes on: a wait that started again with each foreign datagram would last
// as long as the flood.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ping/HostProbe.h"
#include "platform/net/PosixSocketLayer.h"
#include "tests/net/TestHosts.h"
#include "tests/support/IcmpDatagrams.h"
#include "tests/support/RecordingProbeSink.h"

namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;

constexpr int kMaxDatagrams = 10000;
constexpr auto kMaxFlood = std::chrono::seconds(30);
// Five datagrams every 5 ms: the whole flood lasts at least 10 s, five times
// the silent host's one wait.
constexpr int kBurst = 5;
constexpr auto kBurstGap = std::chrono::milliseconds(5);
// Datagrams sent before the probe starts, so that it starts inside the flood.
constexpr int kHeadStart = 100;

const std::string kSeparator = std::string(45, '-') + "\t";

// The real socket layer, counting what the probe reads.
class CountingSocketLayer : public CPosixSocketLayer {
public:
    int RecvFrom(SOCKET s, std::span<BYTE> buffer, SocketAddress& from) override {
        ++received;
        return CPosixSocketLayer::RecvFrom(s, buffer, from);
    }
    int received = 0;
};

// Sends the foreign datagrams of a probe of host from a thread of its own,
// until stopped, kMaxDatagrams or kMaxFlood.
class Flood {
public:
    explicit Flood(const std::string& host) : m_host(Ipv4(host)) {
        m_socket = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_RAW);  // IP_HDRINCL implied
        // Past the nftables rule that drops replies of the responder's hosts
        // without the responder's mark.
        const int mark = testhosts::kResponderMark;
        if (m_socket >= 0 && setsockopt(m_socket, SOL_SOCKET, SO_MARK, &mark, sizeof mark) == 0) {
            m_thread = std::thread([this] { Run(); });
        }
    }
    ~Flood() {
        Stop();
        if (m_socket >= 0) close(m_socket);
    }
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;

    bool Started() const { return m_thread.joinable(); }
    // Waits (bounded by the flood's own bounds) until count datagrams are out.
    bool WaitUntilSent(int count) const {
        while (m_sent < count && !m_done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return m_sent >= count;
    }
    // Ends the flood; true when it was still going.
    bool Stop() {
        const bool going = !m_done;
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        return going;
    }
    int Sent() const { return m_sent; }

private:
    void Run() {
        const std::uint32_t local = Ipv4(testhosts::kAnswering);
        const std::uint32_t others = Ipv4("127.3.0.0");
        const auto end = std::chrono::steady_clock::now() + kMaxFlood;
        while (!m_stop && m_sent < kMaxDatagrams && std::chrono::steady_clock::now() < end) {
            for (int i = 0; i < kBurst && m_sent < kMaxDatagrams; ++i) {
                const ForeignDatagram d = Foreign(m_sent, m_host, local, others, 20);
                sockaddr_in to{};
                to.sin_family = AF_INET;
                to.sin_addr.s_addr = d.destination;
                sendto(m_socket, d.bytes.data(), d.bytes.size(), 0,
                       reinterpret_cast<const sockaddr*>(&to), sizeof to);
                ++m_sent;
            }
            std::this_thread::sleep_for(kBurstGap);
        }
        m_done = true;
    }

    std::uint32_t m_host;
    int m_socket = -1;
    std::thread m_thread;
    std::atomic<int> m_sent{0};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
};

struct Outcome {
    std::vector<std::string> lines;
    BOOL flag = TRUE;
    int received = 0;
    bool floodWentOn = false;
};

class ForeignFloodTest : public ::testing::Test {
protected:
    void SetUp() override { SKIP_WITHOUT_TEST_HOSTS(); }

    static Outcome PingInAFlood(const std::string& host) {
        Flood flood(host);
        Outcome outcome;
        if (!flood.Started()) {
            ADD_FAILURE() << "no raw socket to send the flood from";
            return outcome;
        }
        EXPECT_TRUE(flood.WaitUntilSent(kHeadStart));
        CountingSocketLayer layer;
        CEchoSender sender;
        RecordingProbeSink sink("before");
        CHostProbe(kMonitorProbe, sender, outcome.flag, &sink, layer).Probe(host);
        outcome.floodWentOn = flood.Stop();
        outcome.lines = sink.lines;
        outcome.received = layer.received;
        return outcome;
    }

    static std::string Banner(const std::string& host) {
        return host + " [" + host + "] : 32 bytes of data \t";
    }
};

TEST_F(ForeignFloodTest, SlowHostStillAnswersFourTimes) {
    const Outcome o = PingInAFlood(testhosts::kSlow);
    const std::string result =
        std::regex_replace(testhosts::kSlow, std::regex("\\."), "\\.") + "\t32\t[0-9]+ms\t64\t";
    EXPECT_THAT(o.lines, ElementsAre("", Banner(testhosts::kSlow), MatchesRegex(result),
                                     MatchesRegex(result), MatchesRegex(result),
                                     MatchesRegex(result), kSeparator));
    EXPECT_EQ(o.flag, TRUE);
    EXPECT_TRUE(o.floodWentOn);
    EXPECT_GT(o.received, 4) << "the probe read none of the flood";
}

TEST_F(ForeignFloodTest, SilentHostTimesOutWhileTheFloodGoesOn) {
    const Outcome o = PingInAFlood(testhosts::kSilent);
    EXPECT_THAT(o.lines, ElementsAre("", Banner(testhosts::kSilent),
                                     MatchesRegex("ERR TimeOut \\[[0-9]+\\]\t"), kSeparator));
    EXPECT_EQ(o.flag, FALSE);
    EXPECT_TRUE(o.floodWentOn) << "the wait lasted as long as the flood";
    EXPECT_GT(o.received, kBurst) << "the probe read none of the flood";
}

}  // namespace
