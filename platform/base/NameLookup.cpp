#include "platform/base/NameLookup.h"

#include <fcntl.h>
#include <netdb.h>
#include <unistd.h>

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
    m_done.store(true, std::memory_order_release);
    const char done = 1;
    while (write(m_pipe[1], &done, 1) < 0 && errno == EINTR) {
    }
}
