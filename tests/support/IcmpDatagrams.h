// Building IPv4 datagrams that carry ICMP (RFC 791, RFC 792), as a raw socket
// receives them: for the fake socket layer and the test hosts' responder.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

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

// Puts a 16-bit field least significant byte first and sets the ICMP
// checksum again.
void SetIcmpField(Bytes& icmp, std::size_t offset, WORD value);
void SetIcmpChecksum(Bytes& icmp);
