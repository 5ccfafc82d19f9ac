// The ICMP socket layer over POSIX sockets (Linux).
//
// A raw ICMP socket needs CAP_NET_RAW. Without it the layer falls back to the
// kernel's ICMP datagram ("ping") socket, allowed for the groups in
// net.ipv4.ping_group_range, and makes it look raw: each datagram gets a
// 20-byte IPv4 header in front carrying the source address, protocol 1 and
// the time-to-live that IP_RECVTTL reports.
#pragma once

#include "platform/net/SocketLayer.h"

class CPosixSocketLayer : public ISocketLayer {
public:
    SOCKET OpenIcmpSocket() override;
    bool KernelOwnsIdentifier(SOCKET s) override;
    int SendTo(SOCKET s, std::span<const BYTE> data, const SocketAddress& to) override;
    int WaitReadable(SOCKET s, int timeoutMs) override;
    int RecvFrom(SOCKET s, std::span<BYTE> buffer, SocketAddress& from) override;
    int CloseSocket(SOCKET s) override;
    bool Resolve(const std::string& text, HostEntry& out) override;
};
