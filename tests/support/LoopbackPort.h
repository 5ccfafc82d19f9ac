// A loopback TCP port for tests that need a peer: the mail tests and the
// blocking socket's.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

// A TCP socket bound to 127.0.0.1 on an ephemeral port, listening when
// backlog is not negative; a bound port that does not listen refuses
// connections, and no one else can take it meanwhile. Closes on destruction.
class LoopbackPort {
public:
    explicit LoopbackPort(int backlog) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        const bool ok = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
                        (backlog < 0 || listen(fd_, backlog) == 0) &&
                        getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) == 0;
        if (!ok) ADD_FAILURE() << "no loopback socket";
        port_ = ntohs(sa.sin_port);
    }
    ~LoopbackPort() {
        if (fd_ >= 0) close(fd_);
    }
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;

    int fd() const { return fd_; }
    unsigned port() const { return port_; }

private:
    int fd_ = -1;
    unsigned port_ = 0;
};
