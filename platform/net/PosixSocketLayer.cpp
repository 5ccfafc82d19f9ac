#include "platform/net/PosixSocketLayer.h"

#include <linux/errqueue.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/base/BlockingWait.h"
#include "platform/base/WinsockError.h"

namespace {

constexpr std::size_t kIPv4HeaderSize = 20;
constexpr BYTE kProtocolIcmp = 1;
constexpr std::size_t kIPv6HeaderSize = 40;
constexpr BYTE kNextHeaderIcmpv6 = 58;
constexpr std::size_t kIcmpv6ErrorHeaderSize = 8;
// An error message as a raw socket gets it: outer header, ICMPv6 error
// header, the quoted request's IPv6 header; the quoted ICMPv6 bytes follow.
constexpr std::size_t kErrorPrefixSize = kIPv6HeaderSize + kIcmpv6ErrorHeaderSize + kIPv6HeaderSize;

int FailWithErrno(int err = errno) {
    WSASetLastErrorFromErrno(err);
    return SOCKET_ERROR;
}

sockaddr_in ToSockaddr(const SocketAddress& a) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(a.port);
    sa.sin_addr.s_addr = a.address;
    return sa;
}

SocketAddress FromSockaddr(const sockaddr_in& sa) {
    return SocketAddress{sa.sin_addr.s_addr, ntohs(sa.sin_port)};
}

bool IsPermissionRefusal(int err) {
    return err == EPERM || err == EACCES;
}

SOCKET OpenPingSocket() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) return INVALID_SOCKET;
    const int on = 1;
    // Without IP_RECVTTL the datagram socket can't tell the time-to-live.
    if (setsockopt(fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof on) != 0) {
        const int err = errno;
        close(fd);
        errno = err;
        return INVALID_SOCKET;
    }
    return fd;
}

// The time-to-live from an IP_TTL control message; 0 when there is none.
BYTE TtlFromControl(msghdr& msg) {
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_TTL) continue;
        if (c->cmsg_len < CMSG_LEN(sizeof(int))) continue;
        int ttl = 0;
        memcpy(&ttl, CMSG_DATA(c), sizeof ttl);
        return static_cast<BYTE>(ttl);
    }
    return 0;
}

// The 20-byte header a raw socket would have delivered in front of the
// payload: version 4, no options, total length, time-to-live, protocol ICMP,
// source. The checksum and the destination are left 0; nobody reads them.
void WriteSynthesizedHeader(std::span<BYTE> header, std::size_t payload, BYTE ttl,
                            std::uint32_t source) {
    std::fill(header.begin(), header.end(), BYTE{0});
    const std::size_t total = std::min<std::size_t>(kIPv4HeaderSize + payload, 0xFFFF);
    header[0] = 0x45;
    header[2] = static_cast<BYTE>(total >> 8);
    header[3] = static_cast<BYTE>(total & 0xFF);
    header[8] = ttl;
    header[9] = kProtocolIcmp;
    memcpy(&header[12], &source, sizeof source);
}

int RecvFromRaw(SOCKET s, std::span<BYTE> buffer, SocketAddress& from) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    // MSG_DONTWAIT: the wait came first; a receive must never hang the window.
    const ssize_t n = recvfrom(s, buffer.data(), buffer.size(), MSG_DONTWAIT,
                               reinterpret_cast<sockaddr*>(&sa), &len);
    if (n < 0) return FailWithErrno();
    from = FromSockaddr(sa);
    return static_cast<int>(n);
}

int RecvFromPing(SOCKET s, std::span<BYTE> buffer, SocketAddress& from) {
    if (buffer.size() < kIPv4HeaderSize) {
        WSASetLastError(WSAEFAULT);
        return SOCKET_ERROR;
    }
    sockaddr_in sa{};
    iovec iov{buffer.data() + kIPv4HeaderSize, buffer.size() - kIPv4HeaderSize};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int)) * 2] = {};
    msghdr msg{};
    msg.msg_name = &sa;
    msg.msg_namelen = sizeof sa;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(s, &msg, MSG_DONTWAIT);
    if (n < 0) return FailWithErrno();
    const auto payload = static_cast<std::size_t>(n);
    WriteSynthesizedHeader(buffer.first(kIPv4HeaderSize), payload, TtlFromControl(msg),
                           sa.sin_addr.s_addr);
    from = FromSockaddr(sa);
    return static_cast<int>(kIPv4HeaderSize + payload);
}

sockaddr_in6 ToSockaddr6(const SocketAddress& a) {
    sockaddr_in6 sa{};
    sa.sin6_family = AF_INET6;
    sa.sin6_port = htons(a.port);
    memcpy(&sa.sin6_addr, a.address6.bytes.data(), sizeof sa.sin6_addr);
    sa.sin6_scope_id = a.address6.scopeId;
    return sa;
}

IPv6Address FromIn6(const in6_addr& in, std::uint32_t scopeId) {
    IPv6Address a;
    memcpy(a.bytes.data(), &in, a.bytes.size());
    a.scopeId = scopeId;
    return a;
}

SocketAddress FromSockaddr6(const sockaddr_in6& sa) {
    SocketAddress a = SocketAddress::IPv6(FromIn6(sa.sin6_addr, sa.sin6_scope_id));
    a.port = ntohs(sa.sin6_port);
    return a;
}

bool SetIntOption(int fd, int level, int name) {
    const int on = 1;
    return setsockopt(fd, level, name, &on, sizeof on) == 0;
}

// Closes fd keeping errno; INVALID_SOCKET.
SOCKET CloseKeepingErrno(int fd) {
    const int err = errno;
    close(fd);
    errno = err;
    return INVALID_SOCKET;
}

// Echo replies and errors only (RFC 3542 3.2): not our own requests seen on
// loopback, not neighbour discovery.
bool FilterEchoRepliesAndErrors(int fd) {
    icmp6_filter filter{};
    ICMP6_FILTER_SETBLOCKALL(&filter);
    for (const int type : {ICMP6_ECHO_REPLY, ICMP6_DST_UNREACH, ICMP6_PACKET_TOO_BIG,
                           ICMP6_TIME_EXCEEDED, ICMP6_PARAM_PROB}) {
        ICMP6_FILTER_SETPASS(type, &filter);
    }
    return setsockopt(fd, IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter) == 0;
}

// The kernel computes the checksum of both kinds (IPV6_CHECKSUM is fixed at
// offset 2 for ICMPv6); the hop limit comes as an IPV6_HOPLIMIT message.
SOCKET OpenRaw6Socket() {
    const int fd = socket(AF_INET6, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMPV6);
    if (fd < 0) return INVALID_SOCKET;
    if (!FilterEchoRepliesAndErrors(fd) || !SetIntOption(fd, IPPROTO_IPV6, IPV6_RECVHOPLIMIT)) {
        return CloseKeepingErrno(fd);
    }
    return fd;
}

// Without IPV6_RECVERR the kernel drops the errors about an unconnected
// datagram socket's requests; with it each one waits in the error queue.
SOCKET OpenPing6Socket() {
    const int fd = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMPV6);
    if (fd < 0) return INVALID_SOCKET;
    if (!SetIntOption(fd, IPPROTO_IPV6, IPV6_RECVHOPLIMIT) ||
        !SetIntOption(fd, IPPROTO_IPV6, IPV6_RECVERR)) {
        return CloseKeepingErrno(fd);
    }
    return fd;
}

// The hop limit from an IPV6_HOPLIMIT control message; 0 when there is none.
BYTE HopLimitFromControl(msghdr& msg) {
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != IPPROTO_IPV6 || c->cmsg_type != IPV6_HOPLIMIT) continue;
        if (c->cmsg_len < CMSG_LEN(sizeof(int))) continue;
        int hops = 0;
        memcpy(&hops, CMSG_DATA(c), sizeof hops);
        return static_cast<BYTE>(hops);
    }
    return 0;
}

// A 40-byte IPv6 header (RFC 8200): version 6, payload length, next header
// ICMPv6, hop limit, source and destination. Flow label and class are 0.
void WriteIPv6Header(std::span<BYTE> header, std::size_t payload, BYTE hopLimit,
                     const in6_addr& source, const in6_addr& destination) {
    std::fill(header.begin(), header.end(), BYTE{0});
    const std::size_t length = std::min<std::size_t>(payload, 0xFFFF);
    header[0] = 0x60;
    header[4] = static_cast<BYTE>(length >> 8);
    header[5] = static_cast<BYTE>(length & 0xFF);
    header[6] = kNextHeaderIcmpv6;
    header[7] = hopLimit;
    memcpy(&header[8], &source, sizeof source);
    memcpy(&header[24], &destination, sizeof destination);
}

struct Received6 {
    ssize_t bytes = -1;
    sockaddr_in6 name{};
    BYTE hopLimit = 0;
    const sock_extended_err* error = nullptr;  // points into control
    alignas(cmsghdr) char control[256] = {};
};

ssize_t ReceiveMessage6(SOCKET s, std::span<BYTE> into, int flags, Received6& r) {
    iovec iov{into.data(), into.size()};
    msghdr msg{};
    msg.msg_name = &r.name;
    msg.msg_namelen = sizeof r.name;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = r.control;
    msg.msg_controllen = sizeof r.control;
    r.bytes = recvmsg(s, &msg, flags | MSG_DONTWAIT);
    if (r.bytes < 0) return r.bytes;
    r.hopLimit = HopLimitFromControl(msg);
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
        // The kernel puts the offender's address right behind the error.
        if (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_RECVERR &&
            c->cmsg_len >= CMSG_LEN(sizeof(sock_extended_err) + sizeof(sockaddr_in6))) {
            r.error = reinterpret_cast<const sock_extended_err*>(CMSG_DATA(c));
        }
    }
    return r.bytes;
}

// The source of an ICMPv6 error: the offender the kernel names, if any.
in6_addr ErrorSource(const sock_extended_err& e) {
    const auto* offender = reinterpret_cast<const sockaddr_in6*>(SO_EE_OFFENDER(&e));
    return offender->sin6_family == AF_INET6 ? offender->sin6_addr : in6_addr{};
}

// One ICMPv6 error from the error queue, rebuilt as the message a raw socket
// receives: the datagram socket keeps only the error's type, code and
// information, its source, the request's destination and the quoted request.
// -1 with errno EAGAIN when the queue is empty, or with a local error's
// number when the queue held one.
int RecvQueuedError(SOCKET s, std::span<BYTE> buffer, SocketAddress& from) {
    if (buffer.size() < kErrorPrefixSize) {
        errno = EAGAIN;
        return -1;
    }
    Received6 r;
    if (ReceiveMessage6(s, buffer.subspan(kErrorPrefixSize), MSG_ERRQUEUE, r) < 0) return -1;
    if (r.error == nullptr || r.error->ee_origin != SO_EE_ORIGIN_ICMP6) {
        // A local error, not a message of the network: the receive fails with it.
        errno = r.error != nullptr ? static_cast<int>(r.error->ee_errno) : EIO;
        return -1;
    }
    const auto quoted = static_cast<std::size_t>(r.bytes);
    const in6_addr source = ErrorSource(*r.error);
    WriteIPv6Header(buffer.first(kIPv6HeaderSize), kErrorPrefixSize - kIPv6HeaderSize + quoted, 0,
                    source, in6_addr{});
    const auto icmp = buffer.subspan(kIPv6HeaderSize, kIcmpv6ErrorHeaderSize);
    std::fill(icmp.begin(), icmp.end(), BYTE{0});
    icmp[0] = r.error->ee_type;
    icmp[1] = r.error->ee_code;
    const std::uint32_t info = htonl(r.error->ee_info);  // the MTU of a packet-too-big
    memcpy(&icmp[4], &info, sizeof info);
    WriteIPv6Header(buffer.subspan(kIPv6HeaderSize + kIcmpv6ErrorHeaderSize, kIPv6HeaderSize),
                    quoted, 0, in6_addr{}, r.name.sin6_addr);
    from = SocketAddress::IPv6(FromIn6(source, r.name.sin6_scope_id));
    return static_cast<int>(kErrorPrefixSize + quoted);
}

// Raw and datagram ICMPv6 sockets alike deliver the message without its IPv6
// header; the layer puts one in front. A receive that fails (an error the
// kernel holds for the socket, or nothing after all: a raw socket drops a
// message with a bad checksum only when it is read) looks in the error queue.
int RecvFrom6(SOCKET s, std::span<BYTE> buffer, SocketAddress& from) {
    if (buffer.size() < kIPv6HeaderSize) {
        WSASetLastError(WSAEFAULT);
        return SOCKET_ERROR;
    }
    Received6 r;
    if (ReceiveMessage6(s, buffer.subspan(kIPv6HeaderSize), 0, r) >= 0) {
        const auto payload = static_cast<std::size_t>(r.bytes);
        WriteIPv6Header(buffer.first(kIPv6HeaderSize), payload, r.hopLimit, r.name.sin6_addr,
                        in6_addr{});
        from = FromSockaddr6(r.name);
        return static_cast<int>(kIPv6HeaderSize + payload);
    }
    const int receiveError = errno;
    const int queued = RecvQueuedError(s, buffer, from);
    if (queued >= 0) return queued;
    // An empty queue leaves the receive's own error.
    return FailWithErrno(errno == EAGAIN ? receiveError : errno);
}

ISocketLayer* g_testLayer = nullptr;

}  // namespace

SOCKET CPosixSocketLayer::OpenIcmpSocket() {
    const int fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd >= 0) return fd;
    const int rawError = errno;
    // EPERM/EACCES: no CAP_NET_RAW; the ping socket may still be allowed.
    // Any other error (no descriptors, no memory) would hit it as well.
    if (!IsPermissionRefusal(rawError)) {
        WSASetLastErrorFromErrno(rawError);
        return INVALID_SOCKET;
    }
    const SOCKET ping = OpenPingSocket();
    if (ping != INVALID_SOCKET) return ping;
    // Report the raw socket's refusal: "access denied" is the cause, whatever
    // the ping socket said (EACCES outside ping_group_range, or unsupported).
    WSASetLastErrorFromErrno(rawError);
    return INVALID_SOCKET;
}

SOCKET CPosixSocketLayer::OpenIcmp6Socket() {
    SOCKET fd = OpenRaw6Socket();
    if (fd == INVALID_SOCKET) {
        const int rawError = errno;
        // As for IPv4: the ping socket only where the raw one was refused.
        if (!IsPermissionRefusal(rawError)) {
            WSASetLastErrorFromErrno(rawError);
            return INVALID_SOCKET;
        }
        fd = OpenPing6Socket();
        if (fd == INVALID_SOCKET) {
            WSASetLastErrorFromErrno(rawError);
            return INVALID_SOCKET;
        }
    }
    const std::lock_guard lock(m_mutex);
    m_ipv6Sockets.insert(fd);
    return fd;
}

bool CPosixSocketLayer::IsIPv6Socket(SOCKET s) {
    const std::lock_guard lock(m_mutex);
    return m_ipv6Sockets.contains(s);
}

bool CPosixSocketLayer::KernelOwnsIdentifier(SOCKET s) {
    int type = 0;
    socklen_t len = sizeof type;
    if (getsockopt(s, SOL_SOCKET, SO_TYPE, &type, &len) != 0) return false;
    return type == SOCK_DGRAM;
}

int CPosixSocketLayer::SendTo(SOCKET s, std::span<const BYTE> data, const SocketAddress& to) {
    if (to.IsIPv6()) {
        const sockaddr_in6 sa6 = ToSockaddr6(to);
        const ssize_t n = sendto(s, data.data(), data.size(), 0,
                                 reinterpret_cast<const sockaddr*>(&sa6), sizeof sa6);
        if (n < 0) return FailWithErrno();
        return static_cast<int>(n);
    }
    const sockaddr_in sa = ToSockaddr(to);
    const ssize_t n =
        sendto(s, data.data(), data.size(), 0, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    if (n < 0) return FailWithErrno();
    return static_cast<int>(n);
}

int CPosixSocketLayer::WaitReadable(SOCKET s, int timeoutMs) {
    const int rc = WaitForSocket(s, POLLIN, timeoutMs);
    if (rc < 0) return FailWithErrno();
    return rc;
}

int CPosixSocketLayer::RecvFrom(SOCKET s, std::span<BYTE> buffer, SocketAddress& from) {
    if (IsIPv6Socket(s)) return RecvFrom6(s, buffer, from);
    if (KernelOwnsIdentifier(s)) return RecvFromPing(s, buffer, from);
    return RecvFromRaw(s, buffer, from);
}

int CPosixSocketLayer::CloseSocket(SOCKET s) {
    {
        const std::lock_guard lock(m_mutex);
        m_ipv6Sockets.erase(s);
    }
    if (close(s) != 0) return FailWithErrno();
    return 0;
}

bool CPosixSocketLayer::Resolve(const std::string& text, HostEntry& out) {
    return ResolveHost(text, out);
}

SOCKET ISocketLayer::OpenIcmp6Socket() {
    WSASetLastError(WSAEAFNOSUPPORT);
    return INVALID_SOCKET;
}

ISocketLayer& TheSocketLayer() {
    static CPosixSocketLayer posix;
    return g_testLayer != nullptr ? *g_testLayer : posix;
}

void SetSocketLayerForTesting(ISocketLayer* layer) {
    g_testLayer = layer;
}
