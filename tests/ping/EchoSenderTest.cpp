// The two senders' counters and what they send.
#include <gtest/gtest.h>

#include "ping/EchoSender.h"
#include "platform/base/WinsockError.h"
#include "tests/support/FakeSocketLayer.h"

namespace {

const SocketAddress kTo{Ipv4("192.0.2.1"), 0};

// Reads a 16-bit field low byte first, the order the senders write identifier and sequence in.
WORD FieldOf(const Bytes& sent, std::size_t offset) {
    return static_cast<WORD>(sent[offset] | (sent[offset + 1] << 8));
}

class EchoSenderTest : public ::testing::Test {
protected:
    int Send(CEchoSender& sender) { return sender.SendEcho(net, socket, kTo); }
    const Bytes& LastSent() const { return net.Sends().back().bytes; }

    FakeSocketLayer net;
    // net is declared before socket, so the fake exists when this initializer opens the socket.
    SOCKET socket = net.OpenIcmpSocket();
};

// The bytes that went out must be exactly the request Request() returns. Its timestamp must be the
// fake clock's tick at the send.
TEST_F(EchoSenderTest, SendsTheFortyFiveBytesBuiltAtTheCurrentTick) {
    CEchoSender sender;
    EXPECT_EQ(Send(sender), 45);
    ASSERT_EQ(net.Sends().size(), 1u);
    EXPECT_EQ(net.Sends()[0].to, kTo.address);
    const Bytes& sent = LastSent();
    EXPECT_EQ(sent, Bytes(sender.Request().bytes.begin(), sender.Request().bytes.end()));
    const DWORD tick = net.Now();
    // Bytes 9 to 12 hold the tick low byte first; widening the top byte to DWORD keeps the 24-bit
    // shift out of int.
    EXPECT_EQ(sent[9] | (sent[10] << 8) | (sent[11] << 16) | (DWORD{sent[12]} << 24), tick);
}

// Identifier (offset 4) and sequence (offset 6) come from each sender's own counters. The
// monitor's second send carries 2 even after the search sender has sent three.
TEST_F(EchoSenderTest, TwoSendersCountIndependently) {
    CEchoSender monitor;
    CEchoSender search;
    Send(monitor);
    EXPECT_EQ(FieldOf(LastSent(), 4), 1);
    EXPECT_EQ(FieldOf(LastSent(), 6), 1);
    for (int i = 0; i < 3; ++i) Send(search);
    EXPECT_EQ(FieldOf(LastSent(), 4), 3);
    Send(monitor);
    EXPECT_EQ(FieldOf(LastSent(), 4), 2);
    EXPECT_EQ(FieldOf(LastSent(), 6), 2);
    Send(search);
    EXPECT_EQ(FieldOf(LastSent(), 6), 4);
}

// The counters start at 1 and hold the next number; the fields carry it mod 65536. Send 65536
// writes 0, send 65537 writes 1, and both counters then read 65538.
TEST_F(EchoSenderTest, FieldsWrapAt65536WhileTheCountersGoOn) {
    CEchoSender sender;
    for (int i = 0; i < 65535; ++i) Send(sender);
    EXPECT_EQ(FieldOf(LastSent(), 4), 65535);
    Send(sender);  // the 65536th
    EXPECT_EQ(FieldOf(LastSent(), 4), 0);
    EXPECT_EQ(FieldOf(LastSent(), 6), 0);
    Send(sender);
    EXPECT_EQ(FieldOf(LastSent(), 4), 1);
    EXPECT_EQ(FieldOf(LastSent(), 6), 1);
    EXPECT_EQ(sender.IdentifierCounter(), 65538u);
    EXPECT_EQ(sender.SequenceCounter(), 65538u);
}

// A failed send returns SOCKET_ERROR with the Winsock error kept. It still uses up number 1, so
// the next send carries 2.
TEST_F(EchoSenderTest, AFailedSendStillAdvancesTheCounters) {
    CEchoSender sender;
    net.FailNext(FakeCall::kSendTo, WSAENETUNREACH);
    EXPECT_EQ(Send(sender), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENETUNREACH);
    Send(sender);
    EXPECT_EQ(FieldOf(LastSent(), 6), 2);
}

}  // namespace
