// Why a TLS handshake failed, for the operator's message.
#pragma once

enum class TlsFailure {
    None,         // no TLS failure (a socket error, a time-out among them)
    Certificate,  // the server's certificate did not verify, or the CA file did not load
    Handshake,    // any other failure of the handshake
};
