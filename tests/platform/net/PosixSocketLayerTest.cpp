// The POSIX socket layer on real sockets among the test hosts: the same view
// of a datagram from the raw socket (root) and the datagram socket (nobody).
#include <gtest/gtest.h>

#include <array>

#include "ping/EchoPacket.h"
#include "platform/base/WinsockError.h"
#include "platform/net/PosixSocketLayer.h"
#include "tests/net/TestHosts.h"
#include "tests/support/IcmpDatagrams.h"

namespace {

constexpr WORD kSequence = 0x5A5A;

class PosixSocketLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_TEST_HOSTS();
        m_socket = m_layer.OpenIcmpSocket();
        ASSERT_NE(m_socket, INVALID_SOCKET) << WSAGetLastError();
    }
    void TearDown() override {
        if (m_socket != INVALID_SOCKET) m_layer.CloseSocket(m_socket);
    }

    bool IsDatagramSocket() { return m_layer.KernelOwnsIdentifier(m_socket); }

    void SendRequest(const char* to) {
        EchoPacket request;
        BuildEchoRequest(request, 0x4B4B, kSequence, 0);
        ASSERT_EQ(m_layer.SendTo(m_socket, request.bytes, SocketAddress{Ipv4(to), 0}), 45);
    }

    // Receives until our echo reply from 127.0.0.1 comes, into a buffer of
    // the given size; other traffic of the namespace may come first.
    int ReceiveReply(std::span<BYTE> buffer, SocketAddress& from) {
        for (int i = 0; i < 100; ++i) {
            if (m_layer.WaitReadable(m_socket, 2000) != 1) return 0;
            const int n = m_layer.RecvFrom(m_socket, buffer, from);
            if (n < 0 || buffer.size() < 28) return n;
            const std::size_t ihl = static_cast<std::size_t>(buffer[0] & 0x0F) * 4U;
            const bool ours = static_cast<std::size_t>(n) >= ihl + 8 && buffer[ihl] == 0 &&
                              ReadLeWord(buffer.subspan(ihl + 6).first<2>()) == kSequence;
            if (ours) return n;
        }
        return 0;
    }

    CPosixSocketLayer m_layer;
    SOCKET m_socket = INVALID_SOCKET;
};

TEST_F(PosixSocketLayerTest, DatagramArrivesWithItsIPv4Header) {
    SendRequest(testhosts::kAnswering);
    std::array<BYTE, 321> buffer{};
    SocketAddress from;
    const int n = ReceiveReply(buffer, from);
    ASSERT_EQ(n, 20 + 45);
    EXPECT_EQ(buffer[0], 0x45) << "version 4, no options";
    EXPECT_EQ((buffer[2] << 8) | buffer[3], n) << "total length";
    EXPECT_EQ(buffer[8], 64) << "time-to-live";
    EXPECT_EQ(buffer[9], 1) << "ICMP";
    EXPECT_EQ(ReadLeDword(std::span<const BYTE>(buffer).subspan<12, 4>()), Ipv4("127.0.0.1"));
    EXPECT_EQ(from.address, Ipv4("127.0.0.1"));
    EXPECT_EQ(buffer[20 + 13], 0x20) << "the data pattern echoed";
}

TEST_F(PosixSocketLayerTest, ShortBufferGetsTheDatagramCut) {
    SendRequest(testhosts::kAnswering);
    std::array<BYTE, 30> buffer{};
    SocketAddress from;
    EXPECT_EQ(ReceiveReply(buffer, from), 30);
}

TEST_F(PosixSocketLayerTest, BufferWithoutRoomForAHeader) {
    SendRequest(testhosts::kAnswering);
    ASSERT_EQ(m_layer.WaitReadable(m_socket, 2000), 1);
    std::array<BYTE, 19> buffer{};
    SocketAddress from;
    const int n = m_layer.RecvFrom(m_socket, buffer, from);
    if (IsDatagramSocket()) {
        // No room for the header it must put first: refused, not overrun.
        EXPECT_EQ(n, SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    } else {
        EXPECT_EQ(n, 19) << "a raw socket cuts the datagram";
    }
}

TEST_F(PosixSocketLayerTest, ReceiveWithNothingPendingFailsAtOnce) {
    std::array<BYTE, 321> buffer{};
    SocketAddress from;
    // A raw socket sees the namespace's other traffic: drain it first.
    int n = 0;
    for (int i = 0; i < 10000 && n >= 0; ++i) n = m_layer.RecvFrom(m_socket, buffer, from);
    EXPECT_EQ(n, SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
}

TEST_F(PosixSocketLayerTest, ClosingTwiceReportsABadSocket) {
    EXPECT_EQ(m_layer.CloseSocket(m_socket), 0);
    EXPECT_EQ(m_layer.CloseSocket(m_socket), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEBADF);
    m_socket = INVALID_SOCKET;
}

}  // namespace
