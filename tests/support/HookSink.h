// The HTTPS sink of the webhook tests (hook_sink.py) as a child process, run
// by Debian's own Python, with certificates made by make_test_certs.sh in a
// temporary folder: what every request carried, read back as JSON.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <QJsonObject>

class HookSink {
public:
    // Which certificate the sink shows: for 127.0.0.1 from the test CA, for
    // another host name from the test CA, or for 127.0.0.1 from a CA no one
    // trusts.
    enum class Cert { kServer, kOtherHost, kStranger };

    explicit HookSink(Cert cert = Cert::kServer);
    ~HookSink();
    HookSink(const HookSink&) = delete;
    HookSink& operator=(const HookSink&) = delete;

    // Whether it listens; when not, why (for the test's failure message).
    bool Ready() const { return m_port != 0; }
    const std::string& Problem() const { return m_problem; }

    // "https://127.0.0.1:PORT/" + path.
    std::string Url(std::string_view path) const;
    // The test CA, which signed the sink's certificates.
    std::string CaFile() const;

    // Every request so far: path, headers (lower-case names), body, time.
    std::vector<QJsonObject> Requests() const;
    // Waits (bounded) until at least count requests came; false at the bound.
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds bound) const;

private:
    std::filesystem::path m_dir;
    pid_t m_pid = -1;
    unsigned m_port = 0;
    std::string m_problem;
};
