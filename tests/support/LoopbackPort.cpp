/*
 * Wraps loopback TCP listeners and socket pairs in plain POSIX calls. The constructor binds port 0
 * and reads back the kernel's choice; Accept waits for a connection with poll.
 */
#include "tests/support/LoopbackPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

LoopbackPort::LoopbackPort(int backlog) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    // Each step runs only if the one before succeeded. A negative backlog skips listen. On any
    // failure, port_ takes whatever sa holds, 0 when bind never ran.
    const bool ok = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
                    (backlog < 0 || listen(fd_, backlog) == 0) &&
                    getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) == 0;
    if (!ok) ADD_FAILURE() << "no loopback socket";
    port_ = ntohs(sa.sin_port);
}

LoopbackPort::~LoopbackPort() {
    if (fd_ >= 0) close(fd_);
}

int LoopbackPort::Accept() const {
    pollfd p{fd_, POLLIN, 0};
    // The wait is 1000 ms. Both a timeout and a poll error give -1.
    if (poll(&p, 1, 1000) != 1) return -1;
    return accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
}

void ResetConnection(int fd) {
    // Lingering on with a zero timeout makes close drop the connection with a reset.
    const linger abort{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    close(fd);
}

bool StreamSocketPair(int (&ends)[2]) {
    return socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0;
}
