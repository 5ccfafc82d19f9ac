// TLS (OpenSSL 3) over a connected non-blocking TCP stream, kept apart so that
// no file that includes Socket.h sees OpenSSL. Every wait goes through
// WaitOnTcpStream and ends at its deadline with WSAETIMEDOUT.
#pragma once

#include <string>

#include "platform/base/Deadline.h"
#include "platform/base/WinTypes.h"
#include "platform/tcp/TlsFailure.h"

struct ssl_st;
struct ssl_ctx_st;

class TlsSession {
public:
    TlsSession() = default;
    ~TlsSession();
    TlsSession(const TlsSession&) = delete;
    TlsSession& operator=(const TlsSession&) = delete;

    // The client handshake on s: TLS 1.2 or later, the certificate verified
    // against the system's trusted certificates plus caFile (PEM; none when
    // empty) and issued for serverName (a host name or a dotted address).
    // False with failure() and detail() set, or with failure() None and the
    // socket error recorded when a wait failed or timed out. The handshake
    // may wait waitLimitMs from when it starts, after the certificates are
    // loaded, and never past lifeEnd.
    bool Handshake(SOCKET s, const std::string& serverName, const std::string& caFile,
                   int waitLimitMs, const Deadline& lifeEnd);

    // As the plain stream's send and receive, through the session.
    int Send(const char* bytes, int count, int progressLimitMs, const Deadline& deadline);
    int Receive(void* buffer, int count, const Deadline& deadline);

    // Sends close_notify once, without waiting, after a finished handshake.
    void Shutdown();

    TlsFailure failure() const { return failure_; }
    const std::string& detail() const { return detail_; }

private:
    bool Prepare(const std::string& serverName, const std::string& caFile);
    bool Fail(TlsFailure failure, std::string detail);
    // After an SSL call that did not succeed: waits when it wants to, true
    // when the call should be tried again.
    bool WaitFor(int sslError, const Deadline& deadline) const;
    // Records the error of a failed transfer as a socket error.
    void RecordTransferError(int sslError) const;

    SOCKET socket_ = INVALID_SOCKET;
    ssl_ctx_st* ctx_ = nullptr;
    ssl_st* ssl_ = nullptr;
    bool established_ = false;
    TlsFailure failure_ = TlsFailure::None;
    std::string detail_;
};
