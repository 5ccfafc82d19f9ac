// Loopback peers for the socket and mail tests. The POSIX socket calls stay
// in LoopbackPort.cpp: a test that includes Socket.h must not see them.
#pragma once

// A TCP socket bound to 127.0.0.1 on an ephemeral port, listening when
// backlog is not negative; a bound port that does not listen refuses
// connections, and no one else can take it meanwhile. Closes on destruction.
class LoopbackPort {
public:
    explicit LoopbackPort(int backlog);
    ~LoopbackPort();
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;

    int fd() const { return fd_; }
    unsigned port() const { return port_; }

    // The next connection (blocking, close-on-exec), or -1 when none comes
    // within a second.
    int Accept() const;

private:
    int fd_ = -1;
    unsigned port_ = 0;
};

// Closes a connection with a reset (RST) instead of a FIN.
void ResetConnection(int fd);

// A connected pair of stream sockets (close-on-exec) in ends; false when
// none could be made.
bool StreamSocketPair(int (&ends)[2]);
