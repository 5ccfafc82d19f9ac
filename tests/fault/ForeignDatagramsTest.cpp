// 10,000 foreign ICMP datagrams arriving at a probe while it waits (other
// hosts' replies, other senders' identifiers, stale sequences, our own
// requests, errors, cut and non-ICMP datagrams): the probe writes the same
// lines and ends at the same moment of the fake clock as without them. The
// same flood on a real raw socket: tests/net/ForeignFloodTest.cpp.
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

// Foreign datagram number i, arriving from its source.
FakeDatagram Arriving(int i) {
    const ForeignDatagram d = Foreign(i, Ipv4(kHost), Ipv4("192.0.2.250"), Ipv4("192.0.2.0"));
    return {d.bytes, d.source};
}

// spanMs: the quiet probe's length, over which the foreign datagrams arrive.
Outcome Probe(bool answering, int foreign, DWORD spanMs) {
    FakeSocketLayer net;
    if (answering) net.Answers(kHost, 64, 10);
    for (int i = 0; i < foreign; ++i)
        net.Inject(Arriving(i), static_cast<int>(static_cast<long>(i) * spanMs / foreign));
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
