#include "platform/tcp/TlsSession.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstdint>

#include "platform/base/Resolve.h"
#include "platform/base/WinsockError.h"
#include "platform/tcp/TcpStream.h"

namespace {

// The BIO's data is the session's socket member, which outlives the BIO.
SOCKET SocketOf(BIO* bio) {
    return *static_cast<const SOCKET*>(BIO_get_data(bio));
}

// The socket BIO of OpenSSL writes with write(), which raises SIGPIPE on a
// closed peer; this one sends through the stream's own calls instead.
int BioWrite(BIO* bio, const char* bytes, int count) {
    BIO_clear_retry_flags(bio);
    bool wouldBlock = false;
    const long n =
        TrySendOnTcpStream(SocketOf(bio), bytes, static_cast<std::size_t>(count), wouldBlock);
    if (wouldBlock) BIO_set_retry_write(bio);
    return static_cast<int>(n);
}

int BioRead(BIO* bio, char* buffer, int count) {
    BIO_clear_retry_flags(bio);
    bool wouldBlock = false;
    const long n =
        TryReceiveOnTcpStream(SocketOf(bio), buffer, static_cast<std::size_t>(count), wouldBlock);
    if (wouldBlock) BIO_set_retry_read(bio);
    return static_cast<int>(n);
}

long BioControl(BIO*, int command, long, void*) {
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int BioCreate(BIO* bio) {
    BIO_set_init(bio, 1);
    return 1;
}

const BIO_METHOD* StreamBioMethod() {
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "kelmar stream");
        if (m != nullptr) {
            BIO_meth_set_write(m, BioWrite);
            BIO_meth_set_read(m, BioRead);
            BIO_meth_set_ctrl(m, BioControl);
            BIO_meth_set_create(m, BioCreate);
        }
        return m;
    }();
    return method;
}

// OpenSSL's own words for the errors it queued, oldest first.
std::string OpenSslErrorText() {
    std::string text;
    for (unsigned long code = ERR_get_error(); code != 0; code = ERR_get_error()) {
        char line[256] = {};
        ERR_error_string_n(code, line, sizeof line);
        if (!text.empty()) text += "\r\n";
        text += line;
    }
    return text;
}

bool IsDottedAddress(const std::string& name) {
    std::uint32_t ignored = 0;
    return ParseDottedIPv4(name, ignored);
}

}  // namespace

TlsSession::~TlsSession() {
    if (ssl_ != nullptr) SSL_free(ssl_);
    if (ctx_ != nullptr) SSL_CTX_free(ctx_);
}

bool TlsSession::Fail(TlsFailure failure, std::string detail) {
    failure_ = failure;
    detail_ = std::move(detail);
    WSASetLastError(WSAECONNABORTED);
    return false;
}

bool TlsSession::Prepare(const std::string& serverName, const std::string& caFile) {
    ERR_clear_error();
    ctx_ = SSL_CTX_new(TLS_client_method());
    if (ctx_ == nullptr || StreamBioMethod() == nullptr) {
        return Fail(TlsFailure::Handshake, OpenSslErrorText());
    }
    SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
    // A peer that closes without close_notify ends the stream like a FIN.
    SSL_CTX_set_options(ctx_, SSL_OP_IGNORE_UNEXPECTED_EOF);
    SSL_CTX_set_mode(ctx_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (SSL_CTX_set_default_verify_paths(ctx_) != 1) {
        return Fail(TlsFailure::Certificate, OpenSslErrorText());
    }
    if (!caFile.empty() && SSL_CTX_load_verify_locations(ctx_, caFile.c_str(), nullptr) != 1) {
        return Fail(TlsFailure::Certificate, caFile + ": " + OpenSslErrorText());
    }
    ssl_ = SSL_new(ctx_);
    BIO* bio = ssl_ != nullptr ? BIO_new(StreamBioMethod()) : nullptr;
    if (bio == nullptr) return Fail(TlsFailure::Handshake, OpenSslErrorText());
    BIO_set_data(bio, &socket_);
    SSL_set_bio(ssl_, bio, bio);
    const bool named =
        IsDottedAddress(serverName)
            ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), serverName.c_str()) == 1
            : SSL_set_tlsext_host_name(ssl_, serverName.c_str()) == 1 &&
                  SSL_set1_host(ssl_, serverName.c_str()) == 1;
    if (!named) return Fail(TlsFailure::Handshake, serverName + ": " + OpenSslErrorText());
    return true;
}

bool TlsSession::WaitFor(int sslError, const Deadline& deadline) const {
    if (sslError != SSL_ERROR_WANT_READ && sslError != SSL_ERROR_WANT_WRITE) return false;
    return WaitOnTcpStream(socket_, sslError == SSL_ERROR_WANT_WRITE, deadline);
}

bool TlsSession::Handshake(SOCKET s, const std::string& serverName, const std::string& caFile,
                           int waitLimitMs, const Deadline& lifeEnd) {
    socket_ = s;
    failure_ = TlsFailure::None;
    detail_.clear();
    if (ssl_ != nullptr) return Fail(TlsFailure::Handshake, "TLS is already active");
    if (!Prepare(serverName, caFile)) return false;
    // Loading the certificates is no wait for the peer: the limit starts now.
    const Deadline deadline = Deadline::Earlier(Deadline::In(waitLimitMs), lifeEnd);
    for (;;) {
        ERR_clear_error();
        const int rc = SSL_connect(ssl_);
        if (rc == 1) {
            established_ = true;
            return true;
        }
        const int sslError = SSL_get_error(ssl_, rc);
        if (sslError == SSL_ERROR_WANT_READ || sslError == SSL_ERROR_WANT_WRITE) {
            if (!WaitFor(sslError, deadline)) return false;  // the wait recorded why
            continue;
        }
        const long verify = SSL_get_verify_result(ssl_);
        if (verify != X509_V_OK) {
            ERR_clear_error();
            return Fail(TlsFailure::Certificate, X509_verify_cert_error_string(verify));
        }
        std::string detail = OpenSslErrorText();
        if (detail.empty() && sslError == SSL_ERROR_SYSCALL) {
            detail = "the connection closed during the handshake";
        }
        return Fail(TlsFailure::Handshake, detail);
    }
}

void TlsSession::RecordTransferError(int sslError) const {
    // A failed socket call has recorded its error already.
    if (sslError != SSL_ERROR_SYSCALL || ERR_peek_error() != 0) {
        WSASetLastError(WSAECONNABORTED);
    }
    ERR_clear_error();
}

int TlsSession::Send(const char* bytes, int count, int progressLimitMs, const Deadline& deadline) {
    int sent = 0;
    Deadline waitEnd = Deadline::Earlier(Deadline::In(progressLimitMs), deadline);
    while (sent < count) {
        ERR_clear_error();
        std::size_t written = 0;
        const int rc =
            SSL_write_ex(ssl_, bytes + sent, static_cast<std::size_t>(count - sent), &written);
        if (rc == 1) {
            sent += static_cast<int>(written);
            waitEnd = Deadline::Earlier(Deadline::In(progressLimitMs), deadline);
            continue;
        }
        const int sslError = SSL_get_error(ssl_, rc);
        if (WaitFor(sslError, waitEnd)) continue;
        if (sslError != SSL_ERROR_WANT_READ && sslError != SSL_ERROR_WANT_WRITE) {
            RecordTransferError(sslError);
        }
        return SOCKET_ERROR;
    }
    return sent;
}

int TlsSession::Receive(void* buffer, int count, const Deadline& deadline) {
    if (count == 0) return 0;
    for (;;) {
        ERR_clear_error();
        std::size_t received = 0;
        const int rc = SSL_read_ex(ssl_, buffer, static_cast<std::size_t>(count), &received);
        if (rc == 1) return static_cast<int>(received);
        const int sslError = SSL_get_error(ssl_, rc);
        if (sslError == SSL_ERROR_ZERO_RETURN) return 0;
        if (WaitFor(sslError, deadline)) continue;
        if (sslError != SSL_ERROR_WANT_READ && sslError != SSL_ERROR_WANT_WRITE) {
            RecordTransferError(sslError);
        }
        return SOCKET_ERROR;
    }
}

void TlsSession::Shutdown() {
    if (!established_) return;
    established_ = false;
    ERR_clear_error();
    SSL_shutdown(ssl_);  // its answer is not awaited
    ERR_clear_error();
}
