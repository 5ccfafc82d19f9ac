#include "platform/base/NameLookup.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>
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

NameLookup::~NameLookup() {
    for (const int fd : m_pipe) {
        if (fd >= 0) close(fd);
    }
}

bool NameLookup::Start() {
    if (pipe2(m_pipe, O_CLOEXEC) != 0) return false;
    try {
        std::thread([self = shared_from_this()] { self->Run(); }).detach();
    } catch (const std::system_error&) {
        return false;  // no thread to be had: reported as a failed look-up
    }
    return true;
}

void NameLookup::Run() {
    LookUpIPv4();
    // getaddrinfo only where the IPv4 answer is not the one used, so that a
    // name with an IPv4 address costs and shows what it always did.
    if (error != 0 || m_bPreferIPv6) {
        std::vector<IPv6Address> ipv6 = LookUpIPv6();
        if (!ipv6.empty()) {
            entry = HostEntry{m_name, {}, {}, std::move(ipv6)};
            error = 0;
        }
    }
    m_done.store(true, std::memory_order_release);
    const char done = 1;
    while (write(m_pipe[1], &done, 1) < 0 && errno == EINTR) {
    }
}

void NameLookup::LookUpIPv4() {
    hostent he{};
    hostent* result = nullptr;
    int herr = 0;
    std::vector<char> buf(8192);
    for (int tries = 0; tries < 6; ++tries) {
        const int rc = gethostbyname_r(m_name.c_str(), &he, buf.data(), buf.size(), &result, &herr);
        if (rc != ERANGE) break;
        buf.resize(buf.size() * 2);  // many aliases: grow, a bounded number of times
    }
    if (result == nullptr) {
        error = WinsockErrorFromHerrno(herr);
    } else {
        CopyEntry(he, entry);
        if (entry.addresses.empty()) error = WSANO_DATA;
    }
}

// The name's IPv6 addresses in getaddrinfo's order (RFC 6724), each once.
// No AI_ADDRCONFIG: a machine whose only IPv6 address is on its loopback
// still reaches ::1 and the names that stand for it.
std::vector<IPv6Address> NameLookup::LookUpIPv6() const {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;  // one entry per address
    addrinfo* list = nullptr;
    std::vector<IPv6Address> found;
    if (getaddrinfo(m_name.c_str(), nullptr, &hints, &list) != 0) return found;
    for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
        if (a->ai_family != AF_INET6 || a->ai_addrlen < sizeof(sockaddr_in6)) continue;
        sockaddr_in6 sa{};
        memcpy(&sa, a->ai_addr, sizeof sa);
        IPv6Address address;
        memcpy(address.bytes.data(), &sa.sin6_addr, address.bytes.size());
        address.scopeId = sa.sin6_scope_id;
        if (std::find(found.begin(), found.end(), address) == found.end()) found.push_back(address);
    }
    freeaddrinfo(list);
    return found;
}
