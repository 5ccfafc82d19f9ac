// One name look-up by the system resolver (files, then DNS) on a worker
// thread of its own, whose end the waiter sees on a pipe: gethostbyname's
// IPv4 answer, or getaddrinfo's IPv6 addresses (see ResolveHost). The waiter and the
// worker share the object, so a worker abandoned at a limit still writes into
// memory that lives; the last owner closes the pipe.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Resolve.h"

class NameLookup : public std::enable_shared_from_this<NameLookup> {
public:
    explicit NameLookup(std::string name, bool bPreferIPv6 = false)
        : m_name(std::move(name)), m_bPreferIPv6(bPreferIPv6) {}
    ~NameLookup();
    NameLookup(const NameLookup&) = delete;
    NameLookup& operator=(const NameLookup&) = delete;

    // Runs the look-up on a detached thread that owns a share of this. False
    // when it could not start.
    bool Start();

    // Readable once Done; entry and error are final then.
    int DoneFd() const { return m_pipe[0]; }
    bool Done() const { return m_done.load(std::memory_order_acquire); }

    HostEntry entry;
    int error = 0;  // Winsock number; 0 on success

private:
    void Run();
    void LookUpIPv4();
    std::vector<IPv6Address> LookUpIPv6() const;

    std::string m_name;
    bool m_bPreferIPv6;
    int m_pipe[2] = {-1, -1};
    std::atomic<bool> m_done{false};
};
