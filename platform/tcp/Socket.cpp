#include "platform/tcp/Socket.h"

#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

#include "platform/base/BlockingWait.h"
#include "platform/base/Resolve.h"
#include "platform/base/WinsockError.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWaitLimitMs = 60000;
int g_waitLimitMs = kWaitLimitMs;

constexpr UINT kHighestPort = 65535;

Clock::time_point DeadlineFromNow() {
    return Clock::now() + std::chrono::milliseconds(g_waitLimitMs);
}

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// A call that would block or was interrupted is tried again after a wait.
bool IsTransient(int err) {
    return err == EAGAIN || err == EWOULDBLOCK || err == EINTR;
}

BOOL FailWith(int err) {
    WSASetLastErrorFromErrno(err);
    return FALSE;
}

// Waits until fd is ready for the events, at most until the deadline. False
// with the error recorded otherwise (WSAETIMEDOUT once the deadline passed).
bool WaitReady(int fd, short events, Clock::time_point deadline) {
    const int left = MillisecondsLeft(deadline);
    const int rc = left > 0 ? WaitForSocket(fd, events, left) : 0;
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

// Binds fd to a chosen local port or address; with neither, the kernel picks
// them at connect time.
bool BindLocal(int fd, UINT port, const char* address) {
    if (port == 0 && address == nullptr) return true;
    std::uint32_t local = htonl(INADDR_ANY);
    if (address != nullptr && !ParseDottedIPv4(address, local)) {
        WSASetLastError(WSAEINVAL);
        return false;
    }
    const sockaddr_in sa = IPv4Address(local, port);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) return true;
    WSASetLastErrorFromErrno(errno);
    return false;
}

// Finishes a non-blocking connect: waits for the handshake and takes its
// outcome from SO_ERROR.
BOOL AwaitConnected(int fd) {
    if (!WaitReady(fd, POLLOUT, DeadlineFromNow())) return FALSE;
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return FailWith(errno);
    if (err != 0) return FailWith(err);
    return TRUE;
}

}  // namespace

CSocket::~CSocket() {
    Close();
}

void CSocket::SetWaitLimitForTesting(int milliseconds) {
    g_waitLimitMs = milliseconds > 0 ? milliseconds : kWaitLimitMs;
}

BOOL CSocket::Create(UINT nSocketPort, int nSocketType, const char* lpszSocketAddress) {
    if (IsOpen() || nSocketPort > kHighestPort) {
        WSASetLastError(WSAEINVAL);
        return FALSE;
    }
    // Non-blocking underneath: every wait is ours, bounded and painted.
    const int fd = socket(AF_INET, nSocketType | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return FailWith(errno);
    if (!BindLocal(fd, nSocketPort, lpszSocketAddress)) {
        close(fd);
        return FALSE;
    }
    m_hSocket = fd;
    return TRUE;
}

BOOL CSocket::Connect(const std::string& hostAddress, UINT nHostPort) {
    if (!IsOpen()) {
        WSASetLastError(WSAENOTSOCK);
        return FALSE;
    }
    if (nHostPort > kHighestPort) {
        WSASetLastError(WSAEINVAL);
        return FALSE;
    }
    HostEntry host;
    if (!ResolveHost(hostAddress, host)) return FALSE;  // the resolver recorded why
    const sockaddr_in sa = IPv4Address(host.addresses.front(), nHostPort);
    if (connect(m_hSocket, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) return TRUE;
    // An interrupted connect goes on in the background like a non-blocking one.
    if (errno != EINPROGRESS && errno != EINTR) return FailWith(errno);
    return AwaitConnected(m_hSocket);
}

bool CSocket::CanTransfer(const void* lpBuf, int nBufLen) const {
    if (!IsOpen()) {
        WSASetLastError(WSAENOTSOCK);
        return false;
    }
    if (lpBuf == nullptr || nBufLen < 0) {
        WSASetLastError(WSAEFAULT);
        return false;
    }
    return true;
}

int CSocket::Send(const void* lpBuf, int nBufLen, int nFlags) {
    if (!CanTransfer(lpBuf, nBufLen)) return SOCKET_ERROR;
    const char* bytes = static_cast<const char*>(lpBuf);
    int sent = 0;
    // The limit runs from the last progress: a slow reader is not a dead one.
    Clock::time_point deadline = DeadlineFromNow();
    while (sent < nBufLen) {
        if (!WaitReady(m_hSocket, POLLOUT, deadline)) return SOCKET_ERROR;
        const ssize_t n = send(m_hSocket, bytes + sent, static_cast<std::size_t>(nBufLen - sent),
                               nFlags | MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<int>(n);
            deadline = DeadlineFromNow();
            continue;
        }
        if (n < 0 && !IsTransient(errno)) {
            WSASetLastErrorFromErrno(errno);
            return SOCKET_ERROR;
        }
    }
    return sent;
}

int CSocket::Receive(void* lpBuf, int nBufLen, int nFlags) {
    if (!CanTransfer(lpBuf, nBufLen)) return SOCKET_ERROR;
    const Clock::time_point deadline = DeadlineFromNow();
    for (;;) {
        if (!WaitReady(m_hSocket, POLLIN, deadline)) return SOCKET_ERROR;
        const ssize_t n = recv(m_hSocket, lpBuf, static_cast<std::size_t>(nBufLen), nFlags);
        if (n >= 0) return static_cast<int>(n);
        if (!IsTransient(errno)) {
            WSASetLastErrorFromErrno(errno);
            return SOCKET_ERROR;
        }
    }
}

void CSocket::Close() {
    if (!IsOpen()) return;
    close(m_hSocket);
    m_hSocket = INVALID_SOCKET;
}
