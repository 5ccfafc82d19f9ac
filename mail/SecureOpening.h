// The opening of a delivery beyond the plain dialogue: TLS from the start or
// STARTTLS, EHLO, and the login, up to where MAIL FROM goes out. Never weaker
// than asked: whatever the options ask for that the server does not give ends
// the delivery.
#pragma once

#include <string>

#include "mail/SmtpOptions.h"
#include "mail/SmtpSocket.h"

struct OpeningResult {
    enum class End {
        Ready,        // MAIL FROM may follow
        SocketError,  // a send or receive failed: the socket-error box, nothing more sent
        Refused,      // the box, then QUIT (its reply not awaited)
        Abandoned,    // the box, and nothing more sent (a failed TLS handshake)
    };
    End end = End::Ready;
    std::string message;  // the box of Refused and Abandoned, UTF-8
};

// Runs the opening on a connected socket. server is the name the operator
// typed, the one the certificate must be issued for.
OpeningResult OpenSecureSession(CSmtpSocket& socket, const std::string& server,
                                const std::string& sender, const SmtpOptions& options);

// The box for a user name with security none: no password is sent in clear.
extern const char* const kPasswordNeedsTlsMessage;
