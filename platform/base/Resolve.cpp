#include "platform/base/Resolve.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cerrno>
#include <cstring>

#include <vector>

#include "platform/base/WinsockError.h"

namespace {

int WinsockErrorFromHerrno(int herr) {
    switch (herr) {
        case HOST_NOT_FOUND:
            return WSAHOST_NOT_FOUND;
        case TRY_AGAIN:
            return WSATRY_AGAIN;
        case NO_RECOVERY:
            return WSANO_RECOVERY;
        case NO_DATA:
            return WSANO_DATA;
        default:
            return WSAHOST_NOT_FOUND;
    }
}

void CopyEntry(const hostent& he, HostEntry& out) {
    out.name = he.h_name ? he.h_name : "";
    out.aliases.clear();
    for (char** a = he.h_aliases; a && *a; ++a) out.aliases.emplace_back(*a);
    out.addresses.clear();
    if (he.h_addrtype != AF_INET || he.h_length != 4) return;
    for (char** p = he.h_addr_list; p && *p; ++p) {
        std::uint32_t addr = 0;
        memcpy(&addr, *p, 4);
        out.addresses.push_back(addr);
    }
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
    hostent he{};
    hostent* result = nullptr;
    int herr = 0;
    std::vector<char> buf(8192);
    for (int tries = 0; tries < 6; ++tries) {
        const int rc = gethostbyname_r(text.c_str(), &he, buf.data(), buf.size(), &result, &herr);
        if (rc != ERANGE) break;
        buf.resize(buf.size() * 2);  // many aliases: grow, a bounded number of times
    }
    if (result == nullptr) {
        WSASetLastError(WinsockErrorFromHerrno(herr));
        return false;
    }
    CopyEntry(he, out);
    if (out.addresses.empty()) {
        WSASetLastError(WSANO_DATA);
        return false;
    }
    return true;
}
