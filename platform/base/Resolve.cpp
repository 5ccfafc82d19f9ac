#include "platform/base/Resolve.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <poll.h>

#include <algorithm>
#include <charconv>
#include <memory>

#include "platform/base/BlockingWait.h"
#include "platform/base/NameLookup.h"
#include "platform/base/WinsockError.h"

namespace {

constexpr int kLookupLimitMs = 60 * 1000;
int g_lookupLimitMs = kLookupLimitMs;
bool g_preferIPv6 = false;

// A zone (RFC 4007 11.2): a decimal scope id, or the name of an interface.
bool ParseZone(const std::string& zone, std::uint32_t& scopeId) {
    if (zone.empty()) return false;
    if (std::all_of(zone.begin(), zone.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const auto [end, ec] = std::from_chars(zone.data(), zone.data() + zone.size(), scopeId);
        return ec == std::errc() && end == zone.data() + zone.size();
    }
    if (zone.size() >= IF_NAMESIZE) return false;
    scopeId = if_nametoindex(zone.c_str());
    return scopeId != 0;
}

bool HasZeroByte(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

std::string ZoneText(std::uint32_t scopeId) {
    char name[IF_NAMESIZE] = {};
    if (if_indextoname(scopeId, name) != nullptr) return name;
    return std::to_string(scopeId);
}

unsigned Field(const IPv6Address& address, std::size_t k) {
    return (static_cast<unsigned>(address.bytes[2 * k]) << 8) | address.bytes[2 * k + 1];
}

// The first 96 bits zero and the seventh field not: an IPv4-compatible
// address (RFC 4291 2.5.5.1), which inet_ntop writes with a dotted tail
// although RFC 5952 keeps that for the mapped and translated kinds.
bool IsCompatibleIPv4(const IPv6Address& address) {
    const auto& b = address.bytes;
    return std::all_of(b.begin(), b.begin() + 12, [](std::uint8_t x) { return x == 0; }) &&
           Field(address, 6) != 0;
}

std::string HexField(unsigned value) {
    char text[5] = {};
    const auto [end, ec] = std::to_chars(text, text + 4, value, 16);
    return std::string(text, end);
}

}  // namespace

bool ParseDottedIPv4(const std::string& text, std::uint32_t& address) {
    in_addr parsed{};
    // inet_pton accepts exactly four decimal parts, each 0..255.
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1) return false;
    address = parsed.s_addr;
    return true;
}

std::string FormatDottedIPv4(std::uint32_t address) {
    in_addr a{};
    a.s_addr = address;
    char buf[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, buf, sizeof buf);
    return buf;
}

bool ParseIPv6(const std::string& text, IPv6Address& address) {
    if (HasZeroByte(text)) return false;
    const std::size_t percent = text.find('%');
    const std::string literal = text.substr(0, percent);
    IPv6Address parsed;
    // inet_pton takes every form of RFC 4291 2.2 and nothing else.
    if (inet_pton(AF_INET6, literal.c_str(), parsed.bytes.data()) != 1) return false;
    if (percent != std::string::npos && !ParseZone(text.substr(percent + 1), parsed.scopeId)) {
        return false;
    }
    address = parsed;
    return true;
}

bool IsMappedIPv4(const IPv6Address& address, std::uint32_t& ipv4) {
    const auto& b = address.bytes;
    const bool mapped =
        std::all_of(b.begin(), b.begin() + 10, [](std::uint8_t x) { return x == 0; }) &&
        b[10] == 0xFF && b[11] == 0xFF;
    if (!mapped) return false;
    std::copy_n(b.begin() + 12, 4, reinterpret_cast<std::uint8_t*>(&ipv4));
    return true;
}

std::string FormatIPv6(const IPv6Address& address) {
    std::string text;
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on
    // a literal + std::string.
    if (IsCompatibleIPv4(address)) {
        text.append("::").append(HexField(Field(address, 6)));
        text.append(":").append(HexField(Field(address, 7)));
    } else {
        char buf[INET6_ADDRSTRLEN] = {};
        inet_ntop(AF_INET6, address.bytes.data(), buf, sizeof buf);
        text = buf;
    }
    if (address.scopeId != 0) text.append("%").append(ZoneText(address.scopeId));
    return text;
}

void SetPreferIPv6(bool prefer) {
    g_preferIPv6 = prefer;
}

bool PreferIPv6() {
    return g_preferIPv6;
}

bool ResolveHost(const std::string& text, HostEntry& out) {
    std::uint32_t dotted = 0;
    if (ParseDottedIPv4(text, dotted)) {
        out = HostEntry{text, {}, {dotted}};
        return true;
    }
    // A host name has no ":": such a text is an IPv6 address or nothing, and
    // never goes to a name server.
    if (text.find(':') != std::string::npos) {
        IPv6Address address;
        if (!ParseIPv6(text, address)) {
            WSASetLastError(WSAHOST_NOT_FOUND);
            return false;
        }
        std::uint32_t mapped = 0;
        out = IsMappedIPv4(address, mapped) ? HostEntry{text, {}, {mapped}}
                                            : HostEntry{text, {}, {}, {address}};
        return true;
    }
    // A text with an embedded zero byte can't name a host.
    if (text.empty() || HasZeroByte(text)) {
        WSASetLastError(WSAHOST_NOT_FOUND);
        return false;
    }
    // The resolver's own time-outs can run for minutes: it works on a thread
    // of its own while this one waits, bounded and painted.
    const auto lookup = std::make_shared<NameLookup>(text, g_preferIPv6);
    if (!lookup->Start()) {
        WSASetLastError(WSATRY_AGAIN);
        return false;
    }
    if (WaitForSocket(lookup->DoneFd(), POLLIN, g_lookupLimitMs) <= 0 || !lookup->Done()) {
        WSASetLastError(WSAHOST_NOT_FOUND);  // given up: as a name that is not found
        return false;
    }
    if (lookup->error != 0) {
        WSASetLastError(lookup->error);
        return false;
    }
    out = lookup->entry;
    return true;
}

void SetResolveLimitForTesting(int milliseconds) {
    g_lookupLimitMs = milliseconds > 0 ? milliseconds : kLookupLimitMs;
}
