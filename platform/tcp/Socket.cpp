/*
 * Implements CSocket over the TcpStream functions and an optional TlsSession. Create or
 * AttachForTesting stores the handle and starts the life deadline; Connect resolves the host and
 * connects; a successful StartTls installs a session, and SendNow and Receive then go through it.
 * Each wait ends at the earlier of the wait limit from now and the life deadline. Between
 * HoldWrites and FlushWrites, Send gathers writes in m_held and sends them in pieces of at most
 * kHeldPiece bytes; Receive and FlushWrites send what remains first, and Close drops it.
 */
#include "platform/tcp/Socket.h"

#include "platform/base/Resolve.h"
#include "platform/base/WinsockError.h"
#include "platform/tcp/TcpStream.h"
#include "platform/tcp/TlsSession.h"

namespace {

constexpr int kWaitLimitMs = 60 * 1000;
constexpr int kLifeLimitMs = 5 * 60 * 1000;
// Shared by every socket: the wait limit is read at each wait, so changing it affects open sockets
// too, while the life limit is read only when a socket is created or attached.
int g_waitLimitMs = kWaitLimitMs;
int g_lifeLimitMs = kLifeLimitMs;

// The port is unsigned, so only the upper bound needs checking.
constexpr UINT kHighestPort = 65535;

// What held writes gather before they go out: a few full segments, few
// enough sends for a long message, little memory for a huge one.
constexpr std::size_t kHeldPiece = std::size_t{64} * 1024;

}  // namespace

CSocket::CSocket() = default;

CSocket::~CSocket() {
    Close();
}

void CSocket::SetWaitLimitForTesting(int milliseconds) {
    g_waitLimitMs = milliseconds > 0 ? milliseconds : kWaitLimitMs;
}

void CSocket::SetLifeLimitForTesting(int milliseconds) {
    g_lifeLimitMs = milliseconds > 0 ? milliseconds : kLifeLimitMs;
}

Deadline CSocket::WaitEnd() const {
    // With the defaults, a wait that starts 4 min 30 s after Create ends after 30 s, not 60 s.
    return Deadline::Earlier(Deadline::In(g_waitLimitMs), m_lifeEnd);
}

BOOL CSocket::Create(UINT nSocketPort, int nSocketType, const char* lpszSocketAddress) {
    // A second Create on an open socket is refused rather than leaking the first handle.
    if (IsOpen() || nSocketPort > kHighestPort) {
        WSASetLastError(WSAEINVAL);
        return FALSE;
    }
    m_hSocket = OpenTcpStream(nSocketPort, nSocketType, lpszSocketAddress);
    m_lifeEnd = Deadline::In(g_lifeLimitMs);
    return IsOpen() ? TRUE : FALSE;
}

BOOL CSocket::AttachForTesting(SOCKET hSocket) {
    if (IsOpen()) return FALSE;
    m_hSocket = hSocket;
    m_lifeEnd = Deadline::In(g_lifeLimitMs);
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
    // Only the first resolved address is tried.
    return ConnectTcpStream(m_hSocket, host.addresses.front(), nHostPort, WaitEnd()) ? TRUE : FALSE;
}

bool CSocket::CanTransfer(const void* lpBuf, int nBufLen) const {
    if (!IsOpen()) {
        WSASetLastError(WSAENOTSOCK);
        return false;
    }
    // A length of zero is accepted; only a null buffer or a negative length is refused.
    if (lpBuf == nullptr || nBufLen < 0) {
        WSASetLastError(WSAEFAULT);
        return false;
    }
    return true;
}

BOOL CSocket::StartTls(const std::string& serverName, const std::string& caFile) {
    // Cleared first, so a failure before the handshake reports None instead of an older TLS
    // failure.
    m_tlsFailure = TlsFailure::None;
    m_tlsFailureDetail.clear();
    if (!IsOpen()) {
        WSASetLastError(WSAENOTSOCK);
        return FALSE;
    }
    if (IsTlsActive()) {
        WSASetLastError(WSAEINVAL);
        return FALSE;
    }
    auto session = std::make_unique<TlsSession>();
    if (!session->Handshake(m_hSocket, serverName, caFile, g_waitLimitMs, m_lifeEnd)) {
        m_tlsFailure = session->failure();
        m_tlsFailureDetail = session->detail();
        return FALSE;
    }
    // The session is kept only after a successful handshake, so a failed StartTls leaves the
    // socket sending in plain.
    m_tls = std::move(session);
    return TRUE;
}

int CSocket::SendNow(const char* bytes, int count, int flags) {
    // The flags are not passed to the TLS session.
    if (m_tls) return m_tls->Send(bytes, count, g_waitLimitMs, m_lifeEnd);
    return SendOnTcpStream(m_hSocket, bytes, count, flags, g_waitLimitMs, m_lifeEnd);
}

int CSocket::Send(const void* lpBuf, int nBufLen, int nFlags) {
    if (!CanTransfer(lpBuf, nBufLen)) return SOCKET_ERROR;
    const char* bytes = static_cast<const char*>(lpBuf);
    if (!m_holding) return SendNow(bytes, nBufLen, nFlags);
    const auto count = static_cast<std::size_t>(nBufLen);
    // The flags of the latest Send apply to the whole held batch.
    m_heldFlags = nFlags;
    // With 60 KiB held, a 10 KiB Send first sends the 60 KiB, then holds the 10 KiB; a Send of 64
    // KiB or more goes straight out after that flush, so m_held never exceeds kHeldPiece.
    if (m_held.size() + count > kHeldPiece && !SendHeld()) return SOCKET_ERROR;
    if (count >= kHeldPiece) return SendNow(bytes, nBufLen, nFlags);
    m_held.append(bytes, count);
    return nBufLen;
}

bool CSocket::SendHeld() {
    if (m_held.empty()) return true;
    // Never more than a piece: within an int.
    const bool sent =
        SendNow(m_held.data(), static_cast<int>(m_held.size()), m_heldFlags) != SOCKET_ERROR;
    // Cleared even on failure, so the dropped bytes are never sent later out of order.
    m_held.clear();
    return sent;
}

void CSocket::HoldWrites() {
    m_holding = true;
}

BOOL CSocket::FlushWrites() {
    // Holding stops even when the flush then fails.
    m_holding = false;
    if (m_held.empty()) return TRUE;
    if (!IsOpen()) {
        m_held.clear();
        WSASetLastError(WSAENOTSOCK);
        return FALSE;
    }
    return SendHeld() ? TRUE : FALSE;
}

int CSocket::Receive(void* lpBuf, int nBufLen, int nFlags) {
    if (!CanTransfer(lpBuf, nBufLen)) return SOCKET_ERROR;
    // A failed flush fails the Receive before anything is read.
    if (!m_held.empty() && !SendHeld()) return SOCKET_ERROR;
    if (m_tls) return m_tls->Receive(lpBuf, nBufLen, WaitEnd());
    return ReceiveOnTcpStream(m_hSocket, lpBuf, nBufLen, nFlags, WaitEnd());
}

void CSocket::Close() {
    m_holding = false;
    m_held.clear();
    if (!IsOpen()) return;
    // TLS is shut down while its socket is still open.
    if (m_tls) m_tls->Shutdown();
    m_tls.reset();
    CloseTcpStream(m_hSocket);
    m_hSocket = INVALID_SOCKET;
}
