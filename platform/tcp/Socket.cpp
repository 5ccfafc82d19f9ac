#include "platform/tcp/Socket.h"

#include "platform/base/Resolve.h"
#include "platform/base/WinsockError.h"
#include "platform/tcp/TcpStream.h"
#include "platform/tcp/TlsSession.h"

namespace {

constexpr int kWaitLimitMs = 60 * 1000;
constexpr int kLifeLimitMs = 5 * 60 * 1000;
int g_waitLimitMs = kWaitLimitMs;
int g_lifeLimitMs = kLifeLimitMs;

constexpr UINT kHighestPort = 65535;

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
    return Deadline::Earlier(Deadline::In(g_waitLimitMs), m_lifeEnd);
}

BOOL CSocket::Create(UINT nSocketPort, int nSocketType, const char* lpszSocketAddress) {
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
    return ConnectTcpStream(m_hSocket, host.addresses.front(), nHostPort, WaitEnd()) ? TRUE : FALSE;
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

BOOL CSocket::StartTls(const std::string& serverName, const std::string& caFile) {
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
    m_tls = std::move(session);
    return TRUE;
}

int CSocket::Send(const void* lpBuf, int nBufLen, int nFlags) {
    if (!CanTransfer(lpBuf, nBufLen)) return SOCKET_ERROR;
    if (m_tls) {
        return m_tls->Send(static_cast<const char*>(lpBuf), nBufLen, g_waitLimitMs, m_lifeEnd);
    }
    return SendOnTcpStream(m_hSocket, static_cast<const char*>(lpBuf), nBufLen, nFlags,
                           g_waitLimitMs, m_lifeEnd);
}

void CSocket::HoldWrites(bool hold) {
    if (m_hSocket != INVALID_SOCKET) HoldTcpSegments(m_hSocket, hold);
}

int CSocket::Receive(void* lpBuf, int nBufLen, int nFlags) {
    if (!CanTransfer(lpBuf, nBufLen)) return SOCKET_ERROR;
    if (m_tls) return m_tls->Receive(lpBuf, nBufLen, WaitEnd());
    return ReceiveOnTcpStream(m_hSocket, lpBuf, nBufLen, nFlags, WaitEnd());
}

void CSocket::Close() {
    if (!IsOpen()) return;
    if (m_tls) m_tls->Shutdown();
    m_tls.reset();
    CloseTcpStream(m_hSocket);
    m_hSocket = INVALID_SOCKET;
}
