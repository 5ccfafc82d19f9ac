#include "platform/tcp/TcpStream.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/BlockingWait.h"
#include "platform/base/Resolve.h"
#include "platform/base/WinsockError.h"

// Socket.h hands callers the Winsock value without this header.
static_assert(SOCK_STREAM == 1, "Socket.h's SOCK_STREAM must be the POSIX one");

namespace {

// A call that would block or was interrupted is tried again after a wait.
bool IsTransient(int err) {
    return err == EAGAIN || err == EWOULDBLOCK || err == EINTR;
}

// Waits until s is ready for the events, at most until the deadline. False
// with the error recorded otherwise (WSAETIMEDOUT once the deadline passed).
bool WaitReady(SOCKET s, short events, const Deadline& deadline) {
    const int left = deadline.MillisecondsLeft();
    const int rc = left > 0 ? WaitForSocket(s, events, left) : 0;
    if (rc > 0) return true;
    if (rc == 0) {
        WSASetLastError(WSAETIMEDOUT);
    } else {
        WSASetLastErrorFromErrno(errno);
    }
    return false;
}

sockaddr_in IPv4Address(std::uint32_t address, UINT port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    sa.sin_addr.s_addr = address;
    return sa;
}

// Binds s to a chosen local port or address; with neither, the kernel picks
// them at connect time.
bool BindLocal(SOCKET s, UINT port, const char* address) {
    if (port == 0 && address == nullptr) return true;
    std::uint32_t local = htonl(INADDR_ANY);
    if (address != nullptr && !ParseDottedIPv4(address, local)) {
        WSASetLastError(WSAEINVAL);
        return false;
    }
    const sockaddr_in sa = IPv4Address(local, port);
    if (bind(s, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) return true;
    WSASetLastErrorFromErrno(errno);
    return false;
}

bool FailWith(int err) {
    WSASetLastErrorFromErrno(err);
    return false;
}

}  // namespace

SOCKET OpenTcpStream(UINT localPort, int socketType, const char* localAddress) {
    // Non-blocking underneath: every wait is ours, bounded and painted.
    const int fd = socket(AF_INET, socketType | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        FailWith(errno);
        return INVALID_SOCKET;
    }
    if (!BindLocal(fd, localPort, localAddress)) {
        close(fd);
        return INVALID_SOCKET;
    }
    // A line protocol sends its last line and then waits for the reply; with
    // Nagle's delay that line would wait for the peer's delayed ACK first.
    // Without it only the segmenting changes, never the bytes.
    if (socketType == SOCK_STREAM) {
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return fd;
}

bool ConnectTcpStream(SOCKET s, std::uint32_t address, UINT port, const Deadline& deadline) {
    const sockaddr_in sa = IPv4Address(address, port);
    if (connect(s, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) return true;
    // An interrupted connect goes on in the background like a non-blocking one.
    if (errno != EINPROGRESS && errno != EINTR) return FailWith(errno);
    if (!WaitReady(s, POLLOUT, deadline)) return false;
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return FailWith(errno);
    return err == 0 || FailWith(err);
}

int SendOnTcpStream(SOCKET s, const char* bytes, int count, int flags, int progressLimitMs,
                    const Deadline& deadline) {
    int sent = 0;
    // The progress limit runs from the last progress: a slow reader is not a
    // dead one, but the deadline holds however slowly it reads.
    Deadline waitEnd = Deadline::Earlier(Deadline::In(progressLimitMs), deadline);
    while (sent < count) {
        if (!WaitReady(s, POLLOUT, waitEnd)) return SOCKET_ERROR;
        const ssize_t n =
            send(s, bytes + sent, static_cast<std::size_t>(count - sent), flags | MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<int>(n);
            waitEnd = Deadline::Earlier(Deadline::In(progressLimitMs), deadline);
            continue;
        }
        if (n < 0 && !IsTransient(errno)) {
            WSASetLastErrorFromErrno(errno);
            return SOCKET_ERROR;
        }
    }
    return sent;
}

int ReceiveOnTcpStream(SOCKET s, void* buffer, int count, int flags, const Deadline& deadline) {
    for (;;) {
        if (!WaitReady(s, POLLIN, deadline)) return SOCKET_ERROR;
        const ssize_t n = recv(s, buffer, static_cast<std::size_t>(count), flags);
        if (n >= 0) return static_cast<int>(n);
        if (!IsTransient(errno)) {
            WSASetLastErrorFromErrno(errno);
            return SOCKET_ERROR;
        }
    }
}

void CloseTcpStream(SOCKET s) {
    close(s);
}

bool WaitOnTcpStream(SOCKET s, bool forWrite, const Deadline& deadline) {
    return WaitReady(s, forWrite ? POLLOUT : POLLIN, deadline);
}

namespace {

// The result of a send or recv that may not wait.
long TryResult(ssize_t n, bool& wouldBlock) {
    wouldBlock = n < 0 && IsTransient(errno);
    if (n < 0 && !wouldBlock) WSASetLastErrorFromErrno(errno);
    return n;
}

}  // namespace

long TrySendOnTcpStream(SOCKET s, const char* bytes, std::size_t count, bool& wouldBlock) {
    return TryResult(send(s, bytes, count, MSG_NOSIGNAL), wouldBlock);
}

long TryReceiveOnTcpStream(SOCKET s, char* buffer, std::size_t count, bool& wouldBlock) {
    return TryResult(recv(s, buffer, count, 0), wouldBlock);
}
