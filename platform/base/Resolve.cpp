#include "platform/base/Resolve.h"

#include <arpa/inet.h>
#include <poll.h>

#include <memory>

#include "platform/base/BlockingWait.h"
#include "platform/base/NameLookup.h"
#include "platform/base/WinsockError.h"

namespace {

constexpr int kLookupLimitMs = 60 * 1000;
int g_lookupLimitMs = kLookupLimitMs;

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

bool ResolveHost(const std::string& text, HostEntry& out) {
    std::uint32_t dotted = 0;
    if (ParseDottedIPv4(text, dotted)) {
        out = HostEntry{text, {}, {dotted}};
        return true;
    }
    // A text with an embedded zero byte can't name a host.
    if (text.empty() || text.find('\0') != std::string::npos) {
        WSASetLastError(WSAHOST_NOT_FOUND);
        return false;
    }
    // The resolver's own time-outs can run for minutes: it works on a thread
    // of its own while this one waits, bounded and painted.
    const auto lookup = std::make_shared<NameLookup>(text);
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
