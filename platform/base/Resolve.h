// Host text to IPv4 addresses, the way gethostbyname answers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HostEntry {
    std::string name;                      // official name
    std::vector<std::string> aliases;      // in resolver order
    std::vector<std::uint32_t> addresses;  // IPv4, network byte order, first is used
};

// Resolves a host text: a dotted IPv4 address resolves to itself with no
// aliases; any other text goes to the system resolver (files, then DNS).
// On failure returns false and records a Winsock resolver error (11001 for a
// name that does not exist). The resolver runs on a worker thread while this
// one waits through WaitForSocket (the windows repaint); after 60 s the name
// counts as not found (11001) and the worker is left to finish alone.
bool ResolveHost(const std::string& text, HostEntry& out);

// Replaces the 60 s look-up limit; 0 or less restores it.
void SetResolveLimitForTesting(int milliseconds);

// Parses a strict dotted-decimal IPv4 address (a.b.c.d, each 0..255) into
// network byte order.
bool ParseDottedIPv4(const std::string& text, std::uint32_t& address);

// Dotted-decimal form of a network-order IPv4 address.
std::string FormatDottedIPv4(std::uint32_t address);
