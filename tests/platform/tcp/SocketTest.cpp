// CSocket against loopback peers made by the test itself.
#include "platform/tcp/Socket.h"

#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/BlockingWait.h"
#include "platform/base/WinsockError.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/ScopedSeam.h"

namespace {

constexpr int kWaitLimitMs = 200;

// A listening socket on 127.0.0.1 and an ephemeral port.
class Listener : public LoopbackPort {
public:
    explicit Listener(int backlog = 4) : LoopbackPort(backlog) {}
};

// What the peer reads until it has count bytes, the stream ends, or nothing
// more arrives for quietMs.
std::string ReadFromPeer(int fd, std::size_t count, int quietMs) {
    std::string got;
    char buf[65536];
    for (int i = 0; i < 100000 && got.size() < count; ++i) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, quietMs) <= 0) break;
        const ssize_t n = read(fd, buf, std::min(sizeof buf, count - got.size()));
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

class SocketTest : public ::testing::Test {
protected:
    void TearDown() override {
        SetBlockingWaitHook(nullptr);
        if (peer_ >= 0) close(peer_);
    }

    // Connects sock_ to the listener and accepts the peer side.
    void ConnectPair(const std::string& host = "127.0.0.1") {
        ASSERT_TRUE(sock_.Create());
        ASSERT_TRUE(sock_.Connect(host, listener_.port())) << WSAGetLastError();
        peer_ = listener_.Accept();
        ASSERT_GE(peer_, 0);
    }

    void ResetPeer() {
        ResetConnection(peer_);
        peer_ = -1;
    }

    ScopedSeam<int> waitLimit_{CSocket::SetWaitLimitForTesting, kWaitLimitMs};
    ScopedSeam<int> lifeLimit_{CSocket::SetLifeLimitForTesting, 0};
    Listener listener_;
    CSocket sock_;
    int peer_ = -1;
};

TEST_F(SocketTest, ConnectsToANameThroughTheResolver) {
    ConnectPair("localhost");
}

TEST_F(SocketTest, RefusedConnectRecords10061) {
    const LoopbackPort bound(-1);
    ASSERT_TRUE(sock_.Create());
    EXPECT_FALSE(sock_.Connect("127.0.0.1", bound.port()));
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
}

TEST_F(SocketTest, NameThatCannotResolveRecords11001) {
    ASSERT_TRUE(sock_.Create());
    EXPECT_FALSE(sock_.Connect("", listener_.port()));
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
}

// A full accept queue drops the handshake, so the connect waits for its bound.
TEST_F(SocketTest, ConnectEndsAtTheWaitLimitWith10060) {
    Listener full(0);
    std::array<CSocket, 4> fillers;
    bool timedOut = false;
    for (CSocket& filler : fillers) {
        ASSERT_TRUE(filler.Create());
        if (!filler.Connect("127.0.0.1", full.port())) {
            EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
            timedOut = true;
            break;
        }
    }
    if (!timedOut) GTEST_SKIP() << "this kernel completes handshakes beyond the accept queue";
}

TEST_F(SocketTest, ReceiveReturnsWhatHasArrivedUpToTheCount) {
    ConnectPair();
    ASSERT_EQ(write(peer_, "hello world", 11), 11);
    char buf[64] = {};
    ASSERT_EQ(sock_.Receive(buf, 5), 5);
    EXPECT_EQ(std::string(buf, 5), "hello");
    ASSERT_EQ(sock_.Receive(buf, sizeof buf), 6);
    EXPECT_EQ(std::string(buf, 6), " world");
}

TEST_F(SocketTest, ReceiveReturnsZeroWhenThePeerCloses) {
    ConnectPair();
    close(peer_);
    peer_ = -1;
    char buf[8];
    EXPECT_EQ(sock_.Receive(buf, sizeof buf), 0);
}

TEST_F(SocketTest, ReceiveFromASilentPeerEndsAtTheWaitLimitWith10060) {
    ConnectPair();
    char buf[8];
    EXPECT_EQ(sock_.Receive(buf, sizeof buf), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
}

// However long the wait limit, no wait goes on past the socket's life limit.
TEST_F(SocketTest, WaitsEndAtTheLifeLimitWith10060) {
    waitLimit_.Set(60000);
    lifeLimit_.Set(kWaitLimitMs);
    ConnectPair();
    char buf[8];
    EXPECT_EQ(sock_.Receive(buf, sizeof buf), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
    const std::string data(std::size_t{64} << 20, 'x');
    EXPECT_EQ(sock_.Send(data.data(), static_cast<int>(data.size())), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
}

TEST_F(SocketTest, ReceiveAfterAResetRecords10054) {
    ConnectPair();
    ResetPeer();
    char buf[8];
    EXPECT_EQ(sock_.Receive(buf, sizeof buf), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
}

TEST_F(SocketTest, WaitsLetTheWindowLayerRepaint) {
    static int calls;
    static bool insideWait;
    calls = 0;
    insideWait = true;
    SetBlockingWaitHook([] {
        ++calls;
        insideWait = insideWait && InBlockingWait();
    });
    ConnectPair();
    char buf[8];
    EXPECT_EQ(sock_.Receive(buf, sizeof buf), SOCKET_ERROR);
    EXPECT_GT(calls, 0);
    EXPECT_TRUE(insideWait);
}

// The TLS handshake waits like any other wait: bounded, and painting.
TEST_F(SocketTest, HandshakeWithASilentPeerEndsAtTheWaitLimitWith10060) {
    static int calls;
    calls = 0;
    SetBlockingWaitHook([] { ++calls; });
    ConnectPair();
    EXPECT_FALSE(sock_.StartTls("127.0.0.1", ""));
    EXPECT_EQ(sock_.LastTlsFailure(), TlsFailure::None);
    EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
    EXPECT_FALSE(sock_.IsTlsActive());
    EXPECT_GT(calls, 0);
}

TEST_F(SocketTest, HandshakeWithAPeerSpeakingPlainTextFailsWithOpenSslsWords) {
    ConnectPair();
    const std::string greeting = "220 mx.example.jp ESMTP\r\n";
    ASSERT_EQ(write(peer_, greeting.data(), greeting.size()),
              static_cast<ssize_t>(greeting.size()));
    EXPECT_FALSE(sock_.StartTls("127.0.0.1", ""));
    EXPECT_EQ(sock_.LastTlsFailure(), TlsFailure::Handshake);
    EXPECT_FALSE(sock_.TlsFailureDetail().empty());
}

TEST_F(SocketTest, AnUnreadableCaFileIsACertificateFailure) {
    ConnectPair();
    EXPECT_FALSE(sock_.StartTls("127.0.0.1", "/nonexistent/kelmar-ca.pem"));
    EXPECT_EQ(sock_.LastTlsFailure(), TlsFailure::Certificate);
    EXPECT_NE(sock_.TlsFailureDetail().find("/nonexistent/kelmar-ca.pem"), std::string::npos);
}

TEST_F(SocketTest, StartTlsNeedsAnOpenSocket) {
    EXPECT_FALSE(sock_.StartTls("127.0.0.1", ""));
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST_F(SocketTest, SendDeliversEveryByteOfALargeBuffer) {
    ConnectPair();
    std::string data(std::size_t{16} << 20, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 4096);
    std::string got;
    std::thread reader([&] {
        char buf[65536];
        for (ssize_t n; got.size() < data.size() && (n = read(peer_, buf, sizeof buf)) > 0;) {
            got.append(buf, static_cast<std::size_t>(n));
        }
    });
    waitLimit_.Set(10000);  // a busy machine may read slowly
    EXPECT_EQ(sock_.Send(data.data(), static_cast<int>(data.size())),
              static_cast<int>(data.size()));
    sock_.Close();  // the reader ends at the end of the stream, also after a failed send
    reader.join();
    EXPECT_TRUE(got == data);
}

TEST_F(SocketTest, SendToAPeerThatNeverReadsEndsAtTheWaitLimitWith10060) {
    ConnectPair();
    const std::string data(std::size_t{64} << 20, 'x');
    EXPECT_EQ(sock_.Send(data.data(), static_cast<int>(data.size())), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
}

// Without MSG_NOSIGNAL the second send would raise SIGPIPE and end the process.
TEST_F(SocketTest, SendToAResetPeerFailsWithoutASignal) {
    ConnectPair();
    ResetPeer();
    char buf[8];
    sock_.Receive(buf, sizeof buf);  // takes the reset in
    int result = 0;
    for (int i = 0; i < 3 && result != SOCKET_ERROR; ++i) result = sock_.Send("QUIT\r\n", 6);
    EXPECT_EQ(result, SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
}

// Held writes stay in the socket until they are flushed; afterwards writes go
// straight out again.
TEST_F(SocketTest, HeldWritesLeaveWhenFlushed) {
    ConnectPair();
    sock_.HoldWrites();
    ASSERT_EQ(sock_.Send("MAIL\r\n", 6), 6);
    ASSERT_EQ(sock_.Send("DATA\r\n", 6), 6);
    EXPECT_EQ(ReadFromPeer(peer_, 12, 50), "");
    ASSERT_TRUE(sock_.FlushWrites());
    EXPECT_EQ(ReadFromPeer(peer_, 12, 1000), "MAIL\r\nDATA\r\n");
    ASSERT_EQ(sock_.Send("QUIT\r\n", 6), 6);
    EXPECT_EQ(ReadFromPeer(peer_, 6, 1000), "QUIT\r\n");
}

// A reply is awaited only after what was written before it has gone out.
TEST_F(SocketTest, AwaitingAReplySendsTheHeldWritesFirst) {
    ConnectPair();
    sock_.HoldWrites();
    ASSERT_EQ(sock_.Send(".\r\n", 3), 3);
    std::thread server([&] {
        if (ReadFromPeer(peer_, 3, 2000) == ".\r\n") {
            EXPECT_EQ(write(peer_, "250\r\n", 5), 5);
        }
    });
    char buf[8];
    EXPECT_EQ(sock_.Receive(buf, sizeof buf), 5);
    server.join();
}

// A long run of held lines goes out in pieces as they fill, not all at the
// end, and arrives byte for byte.
TEST_F(SocketTest, HeldWritesGoOutInPiecesAsTheyFill) {
    ConnectPair();
    std::string sent;
    sock_.HoldWrites();
    for (int i = 0; i < 300; ++i) {
        const std::string line = std::to_string(i) + std::string(997, 'r') + "\r\n";
        ASSERT_EQ(sock_.Send(line.data(), static_cast<int>(line.size())),
                  static_cast<int>(line.size()));
        sent += line;
    }
    const std::string early = ReadFromPeer(peer_, sent.size(), 200);
    EXPECT_GT(early.size(), std::size_t{128} * 1024);
    EXPECT_LT(early.size(), sent.size());
    ASSERT_TRUE(sock_.FlushWrites());
    EXPECT_TRUE(early + ReadFromPeer(peer_, sent.size() - early.size(), 1000) == sent);
}

// A peer that stops reading ends held writes at the wait limit, as it ends a
// plain send; what was held is gone, and closing does not wait for it.
TEST_F(SocketTest, HeldWritesToAPeerThatNeverReadsEndAtTheWaitLimit) {
    ConnectPair();
    sock_.HoldWrites();
    const std::string line(1000, 'x');
    int result = 0;
    for (int i = 0; i < 100000 && result != SOCKET_ERROR; ++i) {
        result = sock_.Send(line.data(), static_cast<int>(line.size()));
    }
    EXPECT_EQ(result, SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
    EXPECT_TRUE(sock_.FlushWrites());  // nothing is held after the failure
}

TEST_F(SocketTest, ClosingDropsHeldWrites) {
    ConnectPair();
    sock_.HoldWrites();
    ASSERT_EQ(sock_.Send("QUIT\r\n", 6), 6);
    sock_.Close();
    EXPECT_EQ(ReadFromPeer(peer_, 6, 1000), "");
}

TEST_F(SocketTest, DestructionClosesTheConnection) {
    {
        CSocket scoped;
        ASSERT_TRUE(scoped.Create());
        ASSERT_TRUE(scoped.Connect("127.0.0.1", listener_.port()));
        peer_ = listener_.Accept();
        ASSERT_GE(peer_, 0);
    }
    char buf[8];
    EXPECT_EQ(read(peer_, buf, sizeof buf), 0);
}

// The handle is set only where the life limit starts: no one else reaches it.
template <typename S>
concept HandleInReach = requires(S& s) {
    s.m_hSocket;
};
static_assert(!HandleInReach<CSocket>);

// A socket made elsewhere is taken over with its life limit: a silent peer
// ends the wait there, not at the (long) wait limit. A second socket is
// refused while one is open.
TEST_F(SocketTest, AttachedSocketKeepsTheLifeLimit) {
    waitLimit_.Set(60000);
    lifeLimit_.Set(kWaitLimitMs);
    int ends[2];
    ASSERT_TRUE(StreamSocketPair(ends));
    peer_ = ends[1];
    ASSERT_TRUE(sock_.AttachForTesting(ends[0]));
    EXPECT_FALSE(sock_.AttachForTesting(ends[1]));
    ASSERT_EQ(write(peer_, "hi", 2), 2);
    char buf[8];
    ASSERT_EQ(sock_.Receive(buf, sizeof buf), 2);
    EXPECT_EQ(sock_.Receive(buf, sizeof buf), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
}

TEST_F(SocketTest, MisuseIsRefusedWithAnError) {
    char buf[8];
    EXPECT_EQ(sock_.Receive(buf, sizeof buf), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    EXPECT_EQ(sock_.Send("x", 1), SOCKET_ERROR);
    EXPECT_FALSE(sock_.Connect("127.0.0.1", listener_.port()));
    EXPECT_FALSE(sock_.Create(0, SOCK_STREAM, "not an address"));
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    EXPECT_FALSE(sock_.Create(70000));
    ASSERT_TRUE(sock_.Create(0, SOCK_STREAM, "127.0.0.1"));
    EXPECT_FALSE(sock_.Create());  // already open
    EXPECT_FALSE(sock_.Connect("127.0.0.1", 70000));
    EXPECT_EQ(sock_.Receive(nullptr, 8), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
}

}  // namespace
