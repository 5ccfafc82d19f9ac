// The ICMP socket layer the probes speak to: one interface, a POSIX
// implementation (PosixSocketLayer) and a scripted fake for tests.
//
// Every call that fails records its error in Winsock numbering
// (WSASetLastError); a call that succeeds leaves the last error as it was.
// Every received datagram starts with the header of its IP version (IPv4 of
// the header's own length, IPv6 of 40 bytes), whichever kind of socket was
// opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/base/Resolve.h"
#include "platform/base/WinTypes.h"

enum class IpFamily { kIPv4 = 4, kIPv6 = 6 };

// A socket address: IPv4 (AF_INET) unless family says IPv6 (AF_INET6).
struct SocketAddress {
    std::uint32_t address = 0;  // IPv4, network byte order
    WORD port = 0;              // host byte order; 0 for ICMP
    IpFamily family = IpFamily::kIPv4;
    IPv6Address address6{};  // IPv6, with its zone

    bool IsIPv6() const { return family == IpFamily::kIPv6; }
    static SocketAddress IPv6(const IPv6Address& address) {
        return SocketAddress{0, 0, IpFamily::kIPv6, address};
    }
};

class ISocketLayer {
public:
    virtual ~ISocketLayer() = default;

    // Opens an ICMP socket: a raw one, or else the unprivileged datagram
    // ("ping") socket. INVALID_SOCKET when neither can be had.
    virtual SOCKET OpenIcmpSocket() = 0;

    // The same for ICMPv6. A raw ICMPv6 socket lets in only echo replies and
    // errors. This default is a layer without IPv6: WSAEAFNOSUPPORT.
    virtual SOCKET OpenIcmp6Socket();

    // True for a datagram socket, whose identifier field the kernel owns:
    // replies carry the kernel's identifier, not the one sent.
    virtual bool KernelOwnsIdentifier(SOCKET s) = 0;

    // Sends one datagram; the bytes sent or SOCKET_ERROR.
    virtual int SendTo(SOCKET s, std::span<const BYTE> data, const SocketAddress& to) = 0;

    // Waits at most timeoutMs for the socket to become readable, letting the
    // windows repaint meanwhile: 1 readable, 0 time-out, SOCKET_ERROR (-1).
    virtual int WaitReadable(SOCKET s, int timeoutMs) = 0;

    // Receives one datagram (its IP header first) into buffer, cut to its
    // size, and its source; the bytes stored or SOCKET_ERROR. Never blocks.
    // On an ICMPv6 datagram socket an error about one of its requests comes
    // as the ICMPv6 error message a raw socket would have received.
    virtual int RecvFrom(SOCKET s, std::span<BYTE> buffer, SocketAddress& from) = 0;

    // 0 or SOCKET_ERROR.
    virtual int CloseSocket(SOCKET s) = 0;

    // A host text to its entry, the way gethostbyname answers; false with the
    // resolver's error recorded when it can't.
    virtual bool Resolve(const std::string& text, HostEntry& out) = 0;
};

// The process-wide socket layer: the POSIX one unless a test set another.
ISocketLayer& TheSocketLayer();

// Makes layer the process-wide one; nullptr restores the POSIX layer.
void SetSocketLayerForTesting(ISocketLayer* layer);
