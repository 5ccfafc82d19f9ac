// 10,000 foreign ICMP datagrams arriving at a probe while it waits (other
// hosts' replies, other senders' identifiers, stale sequences, our own
// requests, errors, cut and non-ICMP datagrams): the probe writes the same
// lines and ends at the same moment of the fake clock as without them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ping/HostProbe.h"
#include "tests/support/FakeSocketLayer.h"
#include "tests/support/RecordingProbeSink.h"

namespace {

constexpr int kForeign = 10000;
const std::string kHost = "192.0.2.1";

struct Outcome {
    std::vector<std::string> lines;
    DWORD elapsedMs = 0;
    BOOL ok = TRUE;
    int received = 0;
};

Bytes EchoMessage(BYTE type, WORD identifier, WORD sequence) {
    Bytes icmp(8 + 32, 0x45);
    icmp[0] = type;
    icmp[1] = 0;
    SetIcmpField(icmp, 4, identifier);
    SetIcmpField(icmp, 6, sequence);
    SetIcmpChecksum(icmp);
    return icmp;
}

// Foreign datagram number i, of a kind chosen by i.
FakeDatagram Foreign(int i) {
    const std::uint32_t host = Ipv4(kHost);
    const std::uint32_t other = Ipv4("192.0.2." + std::to_string(2 + i % 200));
    const std::uint32_t local = Ipv4("192.0.2.250");
    const auto id = static_cast<WORD>(0x7000 + i);
    switch (i % 7) {
        case 0:  // another host's echo reply carrying our sequence numbers
            return {IPv4Datagram(other, local, 64, EchoMessage(0, id, static_cast<WORD>(i % 4))),
                    other};
        case 1:  // the host's reply to another sender
            return {IPv4Datagram(host, local, 64, EchoMessage(0, id, 1)), host};
        case 2:  // a late reply: a sequence we never sent
            return {IPv4Datagram(host, local, 64, EchoMessage(0, 0, static_cast<WORD>(100 + i))),
                    host};
        case 3:  // an echo request, as a raw socket sees its neighbours'
            return {IPv4Datagram(other, host, 64, EchoMessage(8, id, 0)), other};
        case 4: {  // an error about someone's datagram
            const Bytes about = IPv4Datagram(local, other, 64, EchoMessage(8, id, 0));
            return {IPv4Datagram(other, local, 64, PortUnreachableAbout(about)), other};
        }
        case 5: {  // cut short
            Bytes cut = IPv4Datagram(host, local, 64, EchoMessage(0, 0, 0));
            cut.resize(static_cast<std::size_t>(i % 28));
            return {cut, host};
        }
        default: {  // not ICMP
            Bytes udp = IPv4Datagram(host, local, 64, EchoMessage(0, 0, 0));
            udp[9] = 17;
            return {udp, host};
        }
    }
}

// spanMs: the quiet probe's length, over which the foreign datagrams arrive.
Outcome Probe(bool answering, int foreign, DWORD spanMs) {
    FakeSocketLayer net;
    if (answering) net.Answers(kHost, 64, 10);
    for (int i = 0; i < foreign; ++i)
        net.Inject(Foreign(i), static_cast<int>(static_cast<long>(i) * spanMs / foreign));
    RecordingProbeSink sink("Ready");
    CEchoSender sender;
    Outcome outcome;
    const DWORD start = net.Now();
    CHostProbe(kMonitorProbe, sender, outcome.ok, &sink, net).Probe(kHost);
    outcome.lines = sink.lines;
    outcome.elapsedMs = net.Now() - start;
    outcome.received = net.DatagramsReceived();
    return outcome;
}

class ForeignDatagramsTest : public testing::TestWithParam<bool> {};

TEST_P(ForeignDatagramsTest, ProbeEndsOnTimeWithTheSameLines) {
    const Outcome quiet = Probe(GetParam(), 0, 0);
    ASSERT_GT(quiet.elapsedMs, 0U);
    const Outcome noisy = Probe(GetParam(), kForeign, quiet.elapsedMs);

    EXPECT_EQ(noisy.lines, quiet.lines);
    EXPECT_EQ(noisy.elapsedMs, quiet.elapsedMs);
    EXPECT_EQ(noisy.ok, quiet.ok);
    EXPECT_EQ(quiet.ok, GetParam() ? TRUE : FALSE);
    // The noise was really read, not left in the queue.
    EXPECT_GE(noisy.received, quiet.received + kForeign / 2);
}

INSTANTIATE_TEST_SUITE_P(Host, ForeignDatagramsTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "Answering" : "Silent"; });

}  // namespace
