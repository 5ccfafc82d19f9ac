// A scripted ICMP socket layer on a fake tick count, for probe tests.
//
// Constructing one installs it as the process-wide socket layer and makes
// GetTickCount() read its clock; destroying it restores both. Time moves only
// when the code under test waits: a wait ends at the moment the next datagram
// is due, or after its whole time-out, so round trips are exact.
//
//   FakeSocketLayer net;
//   net.Answers("192.0.2.1", /*ttl=*/128, /*delayMs=*/10);   // every request
//   net.AddName("gw.example", "192.0.2.7", {"gw"});          // name with alias
//   net.FailNext(FakeCall::kSendTo, WSAENETDOWN);             // next sendto fails
//   net.Answers("2001:db8::1", /*hop limit=*/64, 5);          // IPv6 alike
//   net.AddName6("v6.example", "2001:db8::7");                // a name with only IPv6
//   ... probe ...
//   EXPECT_EQ(net.ProbesTo("192.0.2.1"), 4);
//
// Addresses that nobody scripted are silent; names never added don't resolve
// (WSAHOST_NOT_FOUND); an IPv4 or IPv6 address text resolves as ResolveHost
// resolves it. ICMPv6 datagrams come with the 40-byte IPv6 header the real
// layer puts in front. No real socket and no real resolver is ever used.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/net/SocketLayer.h"
#include "tests/support/IcmpDatagrams.h"
#include "tests/support/ScopedSeam.h"

enum class FakeCall { kSocket, kSendTo, kSelect, kRecvFrom, kCloseSocket, kResolve, kSocket6 };

// Changes the ICMP message of a reply (at first the echo reply to the request
// as it went on the wire) before it is wrapped in its IPv4 or IPv6 header;
// requestDatagram is the request in its header, as an error quotes it.
using ReplyChange = std::function<void(Bytes& icmp, const Bytes& requestDatagram)>;

// One datagram a host sends for each echo request it gets. By default a
// well-formed echo reply from the destination, at once, TTL 64; each setter
// changes one thing:  FakeReply().After(3).Ttl(99).Options({1, 1, 1, 1})
struct FakeReply {
    FakeReply& After(int ms) {
        delayMs = ms;
        return *this;
    }
    FakeReply& Ttl(BYTE value) {
        ttl = value;
        return *this;
    }
    FakeReply& From(const std::string& address) {  // IPv4 or IPv6
        if (address.find(':') != std::string::npos)
            from6 = Ipv6(address);
        else
            from = Ipv4(address);
        return *this;
    }
    FakeReply& Options(Bytes value) {
        options = std::move(value);
        return *this;
    }
    FakeReply& Change(ReplyChange value) {
        change = std::move(value);
        return *this;
    }
    FakeReply& CutTo(std::size_t length) {
        cutTo = length;
        return *this;
    }

    int delayMs = 0;                    // after the request was sent
    BYTE ttl = 64;                      // the hop limit of an IPv6 reply
    std::optional<std::uint32_t> from;  // network order
    std::optional<IPv6Address> from6;
    Bytes options;  // IPv4 options: the header grows
    ReplyChange change;
    std::optional<std::size_t> cutTo;  // the whole datagram cut to this length
};

// Ready-made changes of a reply.
namespace fake {
ReplyChange Identifier(WORD identifier);
ReplyChange Sequence(WORD sequence);
ReplyChange Type(BYTE type);
ReplyChange Unreachable();  // a port-unreachable about the request
// An ICMPv6 error of this type and code about the request, with info in its
// 32-bit field.
ReplyChange Icmp6Error(BYTE type, BYTE code, std::uint32_t info = 0);
}  // namespace fake

// A datagram as the code under test receives it.
struct FakeDatagram {
    Bytes bytes;  // IPv4 header first; the IPv6 header for an ICMPv6 socket
    std::uint32_t from = 0;
    std::optional<IPv6Address> from6{};  // for an ICMPv6 socket
};

// One sendto call as the code under test made it.
struct FakeSend {
    SOCKET socket = INVALID_SOCKET;
    std::uint32_t to = 0;
    Bytes bytes;  // as passed to sendto
    DWORD tick = 0;
    bool bSucceeded = false;
    std::string toText{};  // the destination, dotted or RFC 5952
};

class FakeSocketLayer : public ISocketLayer {
public:
    explicit FakeSocketLayer(DWORD startTick = 1000000);
    ~FakeSocketLayer() override = default;
    FakeSocketLayer(const FakeSocketLayer&) = delete;
    FakeSocketLayer& operator=(const FakeSocketLayer&) = delete;

    // Hosts. An address is IPv4 dotted or IPv6 text.
    void AddName(const std::string& name, const std::string& dotted,
                 std::vector<std::string> aliases = {});
    // A name with only an IPv6 address, as the resolver answers it.
    void AddName6(const std::string& name, const std::string& ipv6);
    void Answers(const std::string& address, BYTE ttl = 64, int delayMs = 0);
    // Every request to the address (the first `times` ones when times >= 0)
    // gets these datagrams; later ones get none.
    void Responds(const std::string& address, std::vector<FakeReply> replies, int times = -1);
    void Silent(const std::string& address);

    // Failures: the next `times` calls of that kind fail with wsaError.
    void FailNext(FakeCall call, int wsaError, int times = 1);
    // Calls of that kind fail from the skip+1-th call on, `times` of them.
    void FailAfter(FakeCall call, int skip, int wsaError, int times = 1);

    // Sockets behave like the kernel's ICMP datagram socket: the identifier
    // on the wire is kernelIdentifier, whatever was sent.
    void ActAsDatagramSocket(WORD kernelIdentifier = 0x6B6B);
    // A raw socket on loopback also receives its own requests.
    void SeeOwnRequests(bool on = true) { m_bSeeOwnRequests = on; }
    // A datagram for the socket open now (or the next one of its family
    // opened), delayMs from now (or from its opening).
    void Inject(FakeDatagram datagram, int delayMs);

    // Time.
    DWORD Now() const { return m_now; }
    void Advance(DWORD ms) { m_now += ms; }

    // What happened.
    const std::vector<FakeSend>& Sends() const { return m_sends; }
    int ProbesTo(const std::string& address) const;  // successful sends
    int SocketsOpened() const { return m_opened; }
    int Sockets6Opened() const { return m_opened6; }
    int SocketsClosed() const { return m_closed; }
    int SocketsOpen() const { return static_cast<int>(m_pending.size()); }
    const std::vector<std::string>& ResolveQueries() const { return m_queries; }
    const std::vector<int>& WaitTimeouts() const { return m_waits; }
    int DatagramsReceived() const { return m_received; }
    // Drops the record of sends, look-ups and waits, so that a long run
    // holds no more than one check's worth of it.
    void ForgetHistory();

    // ISocketLayer.
    SOCKET OpenIcmpSocket() override;
    SOCKET OpenIcmp6Socket() override;
    bool KernelOwnsIdentifier(SOCKET s) override;
    int SendTo(SOCKET s, std::span<const BYTE> data, const SocketAddress& to) override;
    int WaitReadable(SOCKET s, int timeoutMs) override;
    int RecvFrom(SOCKET s, std::span<BYTE> buffer, SocketAddress& from) override;
    int CloseSocket(SOCKET s) override;
    bool Resolve(const std::string& text, HostEntry& out) override;

private:
    struct Script {
        std::vector<FakeReply> replies;
        int timesLeft = -1;
    };
    struct Failure {
        int skip = 0;
        int times = 0;
        int error = 0;
    };
    struct Due {
        DWORD at = 0;  // on the fake clock, compared as offsets from now
        FakeDatagram datagram;
    };

    bool Fails(FakeCall call);
    SOCKET Open(bool bIPv6);
    void Queue(SOCKET s, DWORD at, FakeDatagram datagram);
    void Answer(SOCKET s, const SocketAddress& to, const Bytes& wire);
    FakeDatagram MakeReply(const FakeReply& reply, std::uint32_t to, const Bytes& wire) const;
    FakeDatagram MakeReply6(const FakeReply& reply, const IPv6Address& to, const Bytes& wire) const;
    std::deque<Due>* QueueOf(SOCKET s);
    bool IsDue(const Due& due, DWORD within) const;

    DWORD m_now;
    std::map<std::string, Script> m_scripts;  // by address text, dotted or RFC 5952
    std::map<std::string, HostEntry> m_names;
    std::map<FakeCall, std::deque<Failure>> m_failures;
    std::map<SOCKET, std::deque<Due>> m_pending;
    std::vector<std::pair<int, FakeDatagram>> m_injectOnOpen;
    std::optional<WORD> m_kernelIdentifier;
    bool m_bSeeOwnRequests = false;
    SOCKET m_nextSocket = 3;
    int m_opened = 0;
    int m_opened6 = 0;
    int m_closed = 0;
    int m_received = 0;
    std::vector<FakeSend> m_sends;
    std::vector<std::string> m_queries;
    std::vector<int> m_waits;
    // Last, so that the probes lose this layer and its clock first.
    ScopedSeam<ISocketLayer*> m_layerSeam{SetSocketLayerForTesting, this};
    ScopedSeam<std::function<DWORD()>> m_tickSeam{SetTickCountForTesting, [this] { return m_now; }};
};
