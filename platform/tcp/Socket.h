// The framework's blocking TCP socket over POSIX sockets (IPv4 only), with
// TLS through OpenSSL on demand.
//
// Calls block the user-interface thread, but every wait goes through
// WaitForSocket, so the windows repaint while nothing else runs. Each wait (to
// connect, for data to arrive, for a send to drain) ends after the wait limit,
// 60 s without progress, and every wait ends once the socket has lasted the
// life limit, 5 minutes from Create: both fail with WSAETIMEDOUT. Failures are
// recorded in Winsock numbers for WSAGetLastError.
#pragma once

#include <memory>
#include <string>

#include "platform/base/Deadline.h"
#include "platform/base/WinTypes.h"
#include "platform/tcp/TlsFailure.h"

class TlsSession;

// The stream socket type as Winsock names it; the POSIX header, which callers
// never see, has the same value.
inline constexpr int SOCK_STREAM = 1;

class CSocket {
public:
    CSocket();
    virtual ~CSocket();
    CSocket(const CSocket&) = delete;
    CSocket& operator=(const CSocket&) = delete;

    // Makes a socket of the type, bound to the local port and dotted local
    // address (0 and none: any). FALSE on failure, the error recorded. The
    // life limit starts here.
    BOOL Create(UINT nSocketPort = 0, int nSocketType = SOCK_STREAM,
                const char* lpszSocketAddress = nullptr);

    // Connects to the host (a dotted address as it stands, any other text
    // resolved, first address) at the port. FALSE on failure, on a name that
    // does not resolve, or after the wait limit (WSAETIMEDOUT).
    BOOL Connect(const std::string& hostAddress, UINT nHostPort);

    // Starts TLS on the connected socket (right after Connect, or after the
    // protocol's STARTTLS): TLS 1.2 or later, the server's certificate
    // verified against the system's trusted certificates plus caFile (PEM;
    // none when empty) and issued for serverName, the name the operator typed
    // (a host name or a dotted address). The handshake's waits keep the wait
    // and life limits. From then on Send and Receive go through TLS. FALSE on
    // failure: LastTlsFailure says why, with OpenSSL's words in
    // TlsFailureDetail; None means a socket error (a time-out among them).
    BOOL StartTls(const std::string& serverName, const std::string& caFile);
    bool IsTlsActive() const { return m_tls != nullptr; }
    TlsFailure LastTlsFailure() const { return m_tlsFailure; }
    const std::string& TlsFailureDetail() const { return m_tlsFailureDetail; }

    // Sends all nBufLen bytes and returns nBufLen, or SOCKET_ERROR when the
    // connection fails or no byte drains within the wait limit. Never raises
    // SIGPIPE.
    int Send(const void* lpBuf, int nBufLen, int nFlags = 0);

    // Returns what has arrived, at most nBufLen bytes, 0 when the peer closed,
    // SOCKET_ERROR on an error or when nothing arrives within the wait limit.
    // Writes still held are sent first: a reply is awaited only after them.
    int Receive(void* lpBuf, int nBufLen, int nFlags = 0);

    // Closes the socket when one is open, ending TLS first. Writes still held
    // are dropped: closing never waits for a peer.
    void Close();

    // For a run of writes with no reply between them (a message's lines):
    // from now on Send collects the bytes in this socket's buffer and sends
    // them in pieces of 64 KiB as it fills, each with the waits of Send, so a
    // run of small writes costs one send per piece instead of one each. The
    // bytes and their order stay as written. Not for secrets: the buffer is
    // plain memory.
    void HoldWrites();
    // Sends what is held and stops holding. FALSE, the error recorded, when
    // the send failed (the held bytes are then dropped).
    BOOL FlushWrites();

    bool IsOpen() const { return m_hSocket != INVALID_SOCKET; }

    // Replace the 60 s wait limit and the 5 minute life limit; 0 or less
    // restores them.
    static void SetWaitLimitForTesting(int milliseconds);
    static void SetLifeLimitForTesting(int milliseconds);

    // Takes over a connected stream socket made elsewhere (a fuzz target's
    // socket pair), its life limit starting now. FALSE when one is open.
    BOOL AttachForTesting(SOCKET hSocket);

private:
    // False, with the error recorded, when no transfer can start.
    bool CanTransfer(const void* lpBuf, int nBufLen) const;
    // The end of a wait that starts now.
    Deadline WaitEnd() const;
    // Sends bytes straight through (TLS or the stream).
    int SendNow(const char* bytes, int count, int flags);
    // Sends and empties the held bytes; false, the error recorded, on failure
    // (they are dropped then too).
    bool SendHeld();

    // Set only by Create and AttachForTesting, which start the life limit.
    SOCKET m_hSocket = INVALID_SOCKET;
    Deadline m_lifeEnd = Deadline::In(0);
    std::unique_ptr<TlsSession> m_tls;
    TlsFailure m_tlsFailure = TlsFailure::None;
    std::string m_tlsFailureDetail;
    bool m_holding = false;
    std::string m_held;  // bytes written while holding, not yet sent
    int m_heldFlags = 0;
};
