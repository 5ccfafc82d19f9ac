#include "platform/net/PosixSocketLayer.h"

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

int FailWithErrno() {
    WSASetLastErrorFromErrno(errno);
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

bool CPosixSocketLayer::KernelOwnsIdentifier(SOCKET s) {
    int type = 0;
    socklen_t len = sizeof type;
    if (getsockopt(s, SOL_SOCKET, SO_TYPE, &type, &len) != 0) return false;
    return type == SOCK_DGRAM;
}

int CPosixSocketLayer::SendTo(SOCKET s, std::span<const BYTE> data, const SocketAddress& to) {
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
    if (KernelOwnsIdentifier(s)) return RecvFromPing(s, buffer, from);
    return RecvFromRaw(s, buffer, from);
}

int CPosixSocketLayer::CloseSocket(SOCKET s) {
    if (close(s) != 0) return FailWithErrno();
    return 0;
}

bool CPosixSocketLayer::Resolve(const std::string& text, HostEntry& out) {
    return ResolveHost(text, out);
}

ISocketLayer& TheSocketLayer() {
    static CPosixSocketLayer posix;
    return g_testLayer != nullptr ? *g_testLayer : posix;
}

void SetSocketLayerForTesting(ISocketLayer* layer) {
    g_testLayer = layer;
}
