/*
 * Implements the fake socket layer. Each open socket number owns a queue of datagrams kept in
 * order of their due tick. SendTo records the call and has Answer queue the replies scripted for
 * the destination, and WaitReadable and RecvFrom take them off in that order. The fake clock m_now
 * moves only in WaitReadable and Advance, so due times are always compared as signed offsets from
 * it. Every call of the socket layer first asks Fails, which consumes the scripted failures of its
 * kind and sets the Winsock error.
 */
#include "tests/support/FakeSocketLayer.h"

#include <algorithm>

#include "ping/EchoPacket.h"
#include "platform/base/Clock.h"
#include "platform/base/WinsockError.h"

namespace {

// The address a loopback request comes from.
const std::uint32_t kLoopback = Ipv4("127.0.0.1");
// Serves as the source of every IPv6 request and the destination of every IPv6 reply, as kLoopback
// does for IPv4.
const IPv6Address kLoopback6 = Ipv6("::1");

// Where a host's script is kept: its address as the banner shows it.
std::string AddressKey(const std::string& text) {
    // Parsing and then formatting the text gives a script set up from test text the same key that
    // the SocketAddress overload gives a send, so a script and the send it answers meet in one map
    // entry.
    if (text.find(':') != std::string::npos) return FormatIPv6(Ipv6(text));
    return FormatDottedIPv4(Ipv4(text));
}

std::string AddressKey(const SocketAddress& address) {
    return address.IsIPv6() ? FormatIPv6(address.address6) : FormatDottedIPv4(address.address);
}

// Subtracting in unsigned 32 bits and reading the result as signed keeps the ordering right across
// the tick count's wrap: at 5 and now 0xFFFFFFF0 give 21, so the datagram is 21 ms ahead rather
// than four billion behind.
std::int32_t Offset(DWORD at, DWORD now) {
    return static_cast<std::int32_t>(at - now);
}

}  // namespace

namespace fake {

// Each builder captures its argument by value, so the change still holds it when a reply runs it
// long after the builder returned.
ReplyChange Identifier(WORD identifier) {
    return [identifier](Bytes& icmp, const Bytes&) {
        SetIcmpField(icmp, EchoPacket::kIdentifier, identifier);
    };
}

ReplyChange Sequence(WORD sequence) {
    return [sequence](Bytes& icmp, const Bytes&) {
        SetIcmpField(icmp, EchoPacket::kSequence, sequence);
    };
}

ReplyChange Type(BYTE type) {
    return [type](Bytes& icmp, const Bytes&) {
        // An empty message has no type byte to set, so it is left as it is; otherwise the checksum
        // is recomputed after the type is changed.
        if (icmp.empty()) return;
        icmp[EchoPacket::kType] = type;
        SetIcmpChecksum(icmp);
    };
}

ReplyChange Unreachable() {
    return [](Bytes& icmp, const Bytes& requestDatagram) {
        icmp = PortUnreachableAbout(requestDatagram);
    };
}

ReplyChange Icmp6Error(BYTE type, BYTE code, std::uint32_t info) {
    return [type, code, info](Bytes& icmp, const Bytes& requestDatagram) {
        icmp = Icmp6ErrorAbout(type, code, requestDatagram, info);
    };
}

}  // namespace fake

FakeSocketLayer::FakeSocketLayer(DWORD startTick) : m_now(startTick) {}

void FakeSocketLayer::AddName(const std::string& name, const std::string& dotted,
                              std::vector<std::string> aliases) {
    // A later call under the same name replaces the earlier entry, aliases and all.
    m_names[name] = HostEntry{name, std::move(aliases), {Ipv4(dotted)}};
}

void FakeSocketLayer::AddName6(const std::string& name, const std::string& ipv6) {
    // The entry carries no IPv4 address, so only the IPv6 path can reach this name.
    m_names[name] = HostEntry{name, {}, {}, {Ipv6(ipv6)}};
}

void FakeSocketLayer::Answers(const std::string& address, BYTE ttl, int delayMs) {
    // A single reply, for every request and without limit, since Responds keeps its default count.
    Responds(address, {FakeReply().After(delayMs).Ttl(ttl)});
}

void FakeSocketLayer::Responds(const std::string& address, std::vector<FakeReply> replies,
                               int times) {
    // Replaces any earlier script for the address, so the count of answered requests starts again.
    m_scripts[AddressKey(address)] = Script{std::move(replies), times};
}

void FakeSocketLayer::ForgetHistory() {
    // shrink_to_fit releases the capacity as well as the entries, so the memory really goes.
    m_sends.clear();
    m_sends.shrink_to_fit();
    m_queries.clear();
    m_queries.shrink_to_fit();
    m_waits.clear();
    m_waits.shrink_to_fit();
}

void FakeSocketLayer::Silent(const std::string& address) {
    m_scripts.erase(AddressKey(address));
}

void FakeSocketLayer::FailNext(FakeCall call, int wsaError, int times) {
    FailAfter(call, 0, wsaError, times);
}

void FakeSocketLayer::FailAfter(FakeCall call, int skip, int wsaError, int times) {
    // Failures queue per call kind and only the front one is consulted, so a second FailNext for
    // the same kind takes effect only after the first is used up. FailAfter(kSendTo, 2, e) lets
    // two sends pass and fails the third.
    m_failures[call].push_back(Failure{skip, times, wsaError});
}

void FakeSocketLayer::ActAsDatagramSocket(WORD kernelIdentifier) {
    m_kernelIdentifier = kernelIdentifier;
}

void FakeSocketLayer::Inject(FakeDatagram datagram, int delayMs) {
    // With no socket open, the datagram waits in m_injectOnOpen and its delay counts from the
    // opening.
    if (m_pending.empty()) {
        m_injectOnOpen.emplace_back(delayMs, std::move(datagram));
        return;
    }
    // The last key of the map is the highest socket number, and numbers only grow, so this is the
    // socket opened last.
    Queue(m_pending.rbegin()->first, m_now + static_cast<DWORD>(delayMs), std::move(datagram));
}

int FakeSocketLayer::ProbesTo(const std::string& address) const {
    const std::string to = AddressKey(address);
    // Only successful sends count. The key goes through AddressKey, the same way SendTo stored it.
    return static_cast<int>(std::count_if(m_sends.begin(), m_sends.end(), [&to](const FakeSend& s) {
        return s.toText == to && s.bSucceeded;
    }));
}

// The front failure of a kind first lets `skip` calls pass, then fails
// `times` calls (forever when negative).
bool FakeSocketLayer::Fails(FakeCall call) {
    auto& failures = m_failures[call];
    if (failures.empty()) return false;
    Failure& f = failures.front();
    if (f.skip > 0) {
        --f.skip;
        return false;
    }
    WSASetLastError(f.error);
    // Only a positive count goes down. When it reaches zero the entry leaves, and the next entry
    // queued for that kind takes over.
    if (f.times > 0) {
        --f.times;
        if (f.times == 0) failures.pop_front();
    }
    return true;
}

void FakeSocketLayer::Queue(SOCKET s, DWORD at, FakeDatagram datagram) {
    std::deque<Due>* queue = QueueOf(s);
    // A closed or never-opened socket drops the datagram without any error.
    if (queue == nullptr) return;
    const std::int32_t offset = Offset(at, m_now);
    // Inserting before the first entry that is due strictly later keeps the queue sorted and
    // leaves datagrams due at the same tick in the order they were queued.
    const auto later = std::find_if(queue->begin(), queue->end(),
                                    [&](const Due& d) { return Offset(d.at, m_now) > offset; });
    queue->insert(later, Due{at, std::move(datagram)});
}

std::deque<FakeSocketLayer::Due>* FakeSocketLayer::QueueOf(SOCKET s) {
    const auto it = m_pending.find(s);
    return it == m_pending.end() ? nullptr : &it->second;
}

bool FakeSocketLayer::IsDue(const Due& due, DWORD within) const {
    // An overdue datagram has a negative offset, so it counts as due for any window, including
    // zero.
    return Offset(due.at, m_now) <= static_cast<std::int32_t>(within);
}

FakeDatagram FakeSocketLayer::MakeReply(const FakeReply& reply, std::uint32_t to,
                                        const Bytes& wire) const {
    // Rebuilds the request as it would have left loopback with TTL 64, so that an error reply can
    // quote it.
    const Bytes requestDatagram = IPv4Datagram(kLoopback, to, 64, wire);
    // wire already carries the identifier as ActAsDatagramSocket rewrote it, so the echo reply
    // matches what the kernel would return.
    Bytes icmp = EchoReplyTo(wire);
    if (reply.change) reply.change(icmp, requestDatagram);
    const std::uint32_t from = reply.from.value_or(to);
    Bytes datagram = IPv4Datagram(from, kLoopback, reply.ttl, icmp, reply.options);
    // The cut applies to the whole datagram after the header is added, so a short length can cut
    // into the header itself.
    if (reply.cutTo && *reply.cutTo < datagram.size()) datagram.resize(*reply.cutTo);
    return FakeDatagram{std::move(datagram), from};
}

FakeDatagram FakeSocketLayer::MakeReply6(const FakeReply& reply, const IPv6Address& to,
                                         const Bytes& wire) const {
    const Bytes requestDatagram = IPv6Datagram(kLoopback6, to, 64, wire);
    Bytes icmp = EchoReply6To(wire);
    if (reply.change) reply.change(icmp, requestDatagram);
    const IPv6Address from = reply.from6.value_or(to);
    Bytes datagram = IPv6Datagram(from, kLoopback6, reply.ttl, icmp);
    if (reply.cutTo && *reply.cutTo < datagram.size()) datagram.resize(*reply.cutTo);
    // from stays 0 and from6 is set; RecvFrom picks the address family by whether from6 is
    // present.
    return FakeDatagram{std::move(datagram), 0, from};
}

void FakeSocketLayer::Answer(SOCKET s, const SocketAddress& to, const Bytes& wire) {
    // The copy of the own request is queued at the current tick before any reply, so Queue's
    // ordering keeps it ahead of replies with no delay.
    if (m_bSeeOwnRequests && to.IsIPv6()) {
        Queue(s, m_now,
              FakeDatagram{IPv6Datagram(kLoopback6, to.address6, 64, wire), 0, to.address6});
    } else if (m_bSeeOwnRequests) {
        Queue(s, m_now, FakeDatagram{IPv4Datagram(kLoopback, to.address, 64, wire), to.address});
    }
    const auto it = m_scripts.find(AddressKey(to));
    // A count of zero means that the script is spent. A negative count is never decremented, so it
    // answers every request.
    if (it == m_scripts.end() || it->second.timesLeft == 0) return;
    if (it->second.timesLeft > 0) --it->second.timesLeft;
    for (const FakeReply& reply : it->second.replies) {
        Queue(s, m_now + static_cast<DWORD>(reply.delayMs),
              to.IsIPv6() ? MakeReply6(reply, to.address6, wire)
                          : MakeReply(reply, to.address, wire));
    }
}

SOCKET FakeSocketLayer::Open(bool bIPv6) {
    const SOCKET s = m_nextSocket++;
    // Creating the empty queue is what marks the socket as open for QueueOf, SocketsOpen and
    // CloseSocket.
    m_pending[s];
    ++(bIPv6 ? m_opened6 : m_opened);
    // Injected datagrams wait for a socket of their family.
    std::vector<std::pair<int, FakeDatagram>> later;
    for (auto& [delay, datagram] : m_injectOnOpen) {
        if (datagram.from6.has_value() == bIPv6) {
            Queue(s, m_now + static_cast<DWORD>(delay), std::move(datagram));
        } else {
            later.emplace_back(delay, std::move(datagram));
        }
    }
    // Datagrams of the other family stay behind and wait for a socket of their own family.
    m_injectOnOpen = std::move(later);
    return s;
}

SOCKET FakeSocketLayer::OpenIcmpSocket() {
    // Each family has its own failure kind, so a test can fail the opening of one family and not
    // the other.
    if (Fails(FakeCall::kSocket)) return INVALID_SOCKET;
    return Open(false);
}

SOCKET FakeSocketLayer::OpenIcmp6Socket() {
    if (Fails(FakeCall::kSocket6)) return INVALID_SOCKET;
    return Open(true);
}

bool FakeSocketLayer::KernelOwnsIdentifier(SOCKET) {
    // The answer is the same for every socket and ignores s.
    return m_kernelIdentifier.has_value();
}

int FakeSocketLayer::SendTo(SOCKET s, std::span<const BYTE> data, const SocketAddress& to) {
    FakeSend send{s, to.address, Bytes(data.begin(), data.end()), m_now, false, AddressKey(to)};
    // For an unknown socket the short-circuit below skips Fails, so a scripted send failure is not
    // used up by a send on a closed socket.
    if (QueueOf(s) == nullptr) WSASetLastError(WSAENOTSOCK);
    if (QueueOf(s) == nullptr || Fails(FakeCall::kSendTo)) {
        m_sends.push_back(std::move(send));
        return SOCKET_ERROR;
    }
    send.bSucceeded = true;
    // The record keeps the bytes as they were passed, while the replies are built from the copy
    // with the kernel's identifier.
    Bytes wire = send.bytes;
    if (m_kernelIdentifier) SetIcmpField(wire, EchoPacket::kIdentifier, *m_kernelIdentifier);
    m_sends.push_back(std::move(send));
    Answer(s, to, wire);
    return static_cast<int>(data.size());
}

int FakeSocketLayer::WaitReadable(SOCKET s, int timeoutMs) {
    // The time-out is recorded even when the call then fails.
    m_waits.push_back(timeoutMs);
    if (Fails(FakeCall::kSelect)) return SOCKET_ERROR;
    const auto wait = static_cast<DWORD>(std::max(timeoutMs, 0));
    const std::deque<Due>* queue = QueueOf(s);
    // Only the front needs checking, since the queue is sorted. With now 1000 and a wait of 50, a
    // front due at 1010 moves the clock to 1010 and returns 1; a front due at 1100 moves it to
    // 1050 and returns 0.
    if (queue != nullptr && !queue->empty() && IsDue(queue->front(), wait)) {
        // The clock never moves backwards for a datagram that is already overdue.
        if (Offset(queue->front().at, m_now) > 0) m_now = queue->front().at;
        return 1;
    }
    m_now += wait;
    return 0;
}

// A scripted failure consumes the datagram it was to receive.
int FakeSocketLayer::RecvFrom(SOCKET s, std::span<BYTE> buffer, SocketAddress& from) {
    std::deque<Due>* queue = QueueOf(s);
    const bool bHasDue = queue != nullptr && !queue->empty() && IsDue(queue->front(), 0);
    // Fails is asked even when nothing is due, so a scripted failure can be used up by an empty
    // read.
    const bool bFails = Fails(FakeCall::kRecvFrom);
    if (bFails && bHasDue) queue->pop_front();
    if (bFails) return SOCKET_ERROR;
    if (!bHasDue) {
        WSASetLastError(WSAEWOULDBLOCK);
        return SOCKET_ERROR;
    }
    const FakeDatagram datagram = std::move(queue->front().datagram);
    queue->pop_front();
    // A datagram longer than the buffer is cut to the buffer, and the rest is discarded with it.
    const std::size_t n = std::min(buffer.size(), datagram.bytes.size());
    std::copy_n(datagram.bytes.begin(), n, buffer.begin());
    // The port is always 0, as for an ICMP socket.
    from = datagram.from6 ? SocketAddress::IPv6(*datagram.from6) : SocketAddress{datagram.from, 0};
    ++m_received;
    return static_cast<int>(n);
}

int FakeSocketLayer::CloseSocket(SOCKET s) {
    ++m_closed;
    // Every call is counted, and the socket is removed before the scripted failure is asked, so a
    // failed close still leaves it closed with its pending datagrams dropped.
    if (m_pending.erase(s) == 0) {
        WSASetLastError(WSAENOTSOCK);
        return SOCKET_ERROR;
    }
    return Fails(FakeCall::kCloseSocket) ? SOCKET_ERROR : 0;
}

bool FakeSocketLayer::Resolve(const std::string& text, HostEntry& out) {
    // The query is recorded before any scripted failure, so a failed look-up still shows in
    // ResolveQueries.
    m_queries.push_back(text);
    if (Fails(FakeCall::kResolve)) return false;
    // An address text with ":" is parsed, never looked up, by the real layer too.
    if (text.find(':') != std::string::npos) return ResolveHost(text, out);
    const std::uint32_t dotted = Ipv4(text);
    if (dotted != 0 || text == "0.0.0.0") {
        out = HostEntry{text, {}, {dotted}};
        return true;
    }
    const auto it = m_names.find(text);
    if (it == m_names.end()) {
        WSASetLastError(WSAHOST_NOT_FOUND);
        return false;
    }
    out = it->second;
    return true;
}
