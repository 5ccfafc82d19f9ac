// Building IPv4 datagrams that carry ICMP (RFC 791, RFC 792), as a raw socket
// receives them, and IPv6 ones that carry ICMPv6 (RFC 8200, RFC 4443), as the
// socket layer presents them: for the fake socket layer and the test hosts'
// responder.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/base/Resolve.h"
#include "platform/base/WinTypes.h"

using Bytes = std::vector<BYTE>;

// A dotted IPv4 address in network byte order; 0 for a text that isn't one.
std::uint32_t Ipv4(const std::string& dotted);

// An IPv4 header (options padded with end-of-list bytes to a multiple of
// four) with its checksum, protocol ICMP, then the payload.
Bytes IPv4Datagram(std::uint32_t source, std::uint32_t destination, BYTE ttl,
                   std::span<const BYTE> payload, std::span<const BYTE> options = {});

// The ICMP message of an echo reply to request: type 0, the rest echoed,
// checksum set.
Bytes EchoReplyTo(std::span<const BYTE> request);

// A destination-unreachable (type 3, code 3) about the request, quoting the
// request's IPv4 header and first eight bytes as a router would.
Bytes PortUnreachableAbout(std::span<const BYTE> requestDatagram);

// An echo request (type 8) or reply (type 0) with 32 bytes of data.
Bytes EchoMessage(BYTE type, WORD identifier, WORD sequence);

// Foreign datagram number i that a probe of host from local may receive while
// it waits, of a kind chosen by i % kForeignKinds: another host's echo reply
// carrying small sequence numbers, the host's reply to another sender, a late
// reply (identifier 0, a sequence never sent), an echo request between
// others, an error about someone's datagram, a datagram cut short (to at
// least shortest bytes), one that isn't ICMP. None carries an identifier from
// 1 to 0x6FFF, so none answers a probe whose identifiers are below that. The
// other hosts are others + 2 to others + 201 (others: a network, last octet
// 0, network byte order).
struct ForeignDatagram {
    Bytes bytes;
    std::uint32_t source;       // where it comes from
    std::uint32_t destination;  // where it goes
};
inline constexpr int kForeignKinds = 7;
ForeignDatagram Foreign(int i, std::uint32_t host, std::uint32_t local, std::uint32_t others,
                        std::size_t shortest = 0);

// Puts a 16-bit field least significant byte first and sets the ICMP
// checksum again.
void SetIcmpField(Bytes& icmp, std::size_t offset, WORD value);
void SetIcmpChecksum(Bytes& icmp);

// An IPv6 address text (zone included) as an address; :: for a text that
// isn't one.
IPv6Address Ipv6(const std::string& text);

// A 40-byte IPv6 header, next header ICMPv6, then the payload.
Bytes IPv6Datagram(const IPv6Address& source, const IPv6Address& destination, BYTE hopLimit,
                   std::span<const BYTE> payload);

// The ICMPv6 message of an echo reply to request: type 129, the rest echoed.
Bytes EchoReply6To(std::span<const BYTE> request);

// An ICMPv6 error message (RFC 4443 3) quoting the packet as a router would:
// type, code, the 32-bit information field (the MTU of a packet-too-big, the
// pointer of a parameter problem), then the packet.
Bytes Icmp6ErrorAbout(BYTE type, BYTE code, std::span<const BYTE> packet, std::uint32_t info = 0);

// The ICMPv6 checksum over the pseudo-header and the message (RFC 4443 2.3),
// stored least significant byte first like Checksum's; 0 over a message
// whose checksum field is right.
WORD Icmpv6Checksum(const IPv6Address& source, const IPv6Address& destination,
                    std::span<const BYTE> message);
