// Host text to addresses: IPv4 the way gethostbyname answers, IPv6 (RFC 4291
// addresses, RFC 4007 zones) where a name has no IPv4 address or IPv6 is
// preferred.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// An IPv6 address and its zone: the scope id of RFC 4007, 0 for none.
struct IPv6Address {
    std::array<std::uint8_t, 16> bytes{};
    std::uint32_t scopeId = 0;
    bool operator==(const IPv6Address&) const = default;
};

struct HostEntry {
    std::string name;                      // official name
    std::vector<std::string> aliases;      // in resolver order
    std::vector<std::uint32_t> addresses;  // IPv4, network byte order, first is used
    // Used only when addresses is empty: the resolver leaves that so for a
    // name probed on IPv6 (it has no IPv4 address, or IPv6 is preferred).
    std::vector<IPv6Address> addresses6{};
};

// Resolves a host text: a dotted IPv4 address resolves to itself with no
// aliases, an IPv6 address text to itself (::ffff:a.b.c.d to the IPv4
// address a.b.c.d); any other text containing ":" is not found without a
// look-up, and names go to the system resolver (files, then DNS).
//
// A name gets gethostbyname's answer when it has an IPv4 address; getaddrinfo
// (AF_UNSPEC) is asked too when it has none, or while IPv6 is preferred, and
// its first IPv6 address wins then. An IPv6 answer carries no aliases.
//
// On failure returns false and records a Winsock resolver error (11001 for a
// name that does not exist). The resolver runs on a worker thread while this
// one waits through WaitForSocket (the windows repaint); after 60 s the name
// counts as not found (11001) and the worker is left to finish alone.
bool ResolveHost(const std::string& text, HostEntry& out);

// Whether a name with addresses of both families is probed on IPv6 (the
// setting PREFERIPV6); off until set. Only for look-ups that start later.
void SetPreferIPv6(bool prefer);
bool PreferIPv6();

// Replaces the 60 s look-up limit; 0 or less restores it.
void SetResolveLimitForTesting(int milliseconds);

// Parses a strict dotted-decimal IPv4 address (a.b.c.d, each 0..255) into
// network byte order.
bool ParseDottedIPv4(const std::string& text, std::uint32_t& address);

// Dotted-decimal form of a network-order IPv4 address.
std::string FormatDottedIPv4(std::uint32_t address);

// Parses an IPv6 address in any text form of RFC 4291 2.2 (hexadecimal in
// either case, "::", a dotted IPv4 tail), optionally followed by "%" and a
// zone: an interface name of this machine or a decimal scope id. False for
// anything else, an unknown interface included.
bool ParseIPv6(const std::string& text, IPv6Address& address);

// ::ffff:a.b.c.d (RFC 4291 2.5.5.2): true with a.b.c.d in network order.
bool IsMappedIPv4(const IPv6Address& address, std::uint32_t& ipv4);

// The RFC 5952 text: lower case, no leading zeros, the longest run of two or
// more zero fields (the leftmost of equal runs) as "::", an IPv4-mapped
// address with its dotted tail; then "%" and the zone, as an interface name
// when one has that index, else as its number.
std::string FormatIPv6(const IPv6Address& address);
