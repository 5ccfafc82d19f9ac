// The ICMP socket layer over POSIX sockets (Linux).
//
// A raw ICMP socket needs CAP_NET_RAW. Without it the layer falls back to the
// kernel's ICMP datagram ("ping") socket, allowed for the groups in
// net.ipv4.ping_group_range, and makes it look raw: each datagram gets a
// 20-byte IPv4 header in front carrying the source address, protocol 1 and
// the time-to-live that IP_RECVTTL reports.
//
// ICMPv6 (RFC 4443) the same way, raw or datagram: each message gets a
// 40-byte IPv6 header in front carrying its source and the hop limit that
// IPV6_RECVHOPLIMIT reports; the datagram socket's errors come from its error
// queue (IPV6_RECVERR) rebuilt as the error messages a raw socket receives.
#pragma once

#include <mutex>
#include <set>

#include "platform/net/SocketLayer.h"

class CPosixSocketLayer : public ISocketLayer {
public:
    SOCKET OpenIcmpSocket() override;
    SOCKET OpenIcmp6Socket() override;
    bool KernelOwnsIdentifier(SOCKET s) override;
    int SendTo(SOCKET s, std::span<const BYTE> data, const SocketAddress& to) override;
    int WaitReadable(SOCKET s, int timeoutMs) override;
    int RecvFrom(SOCKET s, std::span<BYTE> buffer, SocketAddress& from) override;
    int CloseSocket(SOCKET s) override;
    bool Resolve(const std::string& text, HostEntry& out) override;

private:
    bool IsIPv6Socket(SOCKET s);

    // The ICMPv6 sockets this layer opened and has not closed: their
    // receives take the IPv6 path, with no system call to ask.
    std::mutex m_mutex;
    std::set<SOCKET> m_ipv6Sockets;
};
