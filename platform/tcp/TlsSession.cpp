/*
 * Runs a TLS client session over a non-blocking TCP socket, with libssl opened and its functions
 * resolved at run time rather than linked. OpenSsl hands Load to shared_library::LoadOnce and
 * yields null when the table could not be filled; Ssl() dereferences that table and is reached
 * only after Prepare has checked it. Handshake calls Prepare to build the context, the SSL object
 * and a BIO whose reads and writes go through TryReceiveOnTcpStream and TrySendOnTcpStream on
 * socket_, then drives SSL_connect, waiting through WaitFor on each want-read or want-write. Send
 * and Receive loop the same way, report failures as Winsock errors, and keep TLS causes in
 * failure_ and detail_.
 */
#include "platform/tcp/TlsSession.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstdint>

#include "platform/base/Resolve.h"
#include "platform/base/SharedLibrary.h"
#include "platform/base/WinsockError.h"
#include "platform/tcp/TcpStream.h"

namespace {

// The calls made, resolved from libssl (and the libcrypto it loads) at the
// first TLS session: most starts of kelmar make none. The headers give only
// their types; their macros are written out as the calls they stand for.
struct OpenSslApi {
    decltype(&TLS_client_method) client_method;
    decltype(&SSL_CTX_new) ctx_new;
    decltype(&SSL_CTX_free) ctx_free;
    decltype(&SSL_CTX_ctrl) ctx_ctrl;
    decltype(&SSL_CTX_set_options) ctx_set_options;
    decltype(&SSL_CTX_set_verify) ctx_set_verify;
    decltype(&SSL_CTX_set_default_verify_paths) ctx_set_default_verify_paths;
    decltype(&SSL_CTX_load_verify_locations) ctx_load_verify_locations;
    decltype(&SSL_new) ssl_new;
    decltype(&SSL_free) ssl_free;
    decltype(&SSL_ctrl) ssl_ctrl;
    decltype(&SSL_set_bio) set_bio;
    decltype(&SSL_set1_host) set1_host;
    decltype(&SSL_get0_param) get0_param;
    decltype(&X509_VERIFY_PARAM_set1_ip_asc) param_set1_ip_asc;
    decltype(&SSL_connect) connect;
    decltype(&SSL_get_error) get_error;
    decltype(&SSL_get_verify_result) get_verify_result;
    decltype(&X509_verify_cert_error_string) verify_cert_error_string;
    decltype(&SSL_write_ex) write_ex;
    decltype(&SSL_read_ex) read_ex;
    decltype(&SSL_shutdown) shutdown;
    decltype(&ERR_get_error) err_get_error;
    decltype(&ERR_peek_error) err_peek_error;
    decltype(&ERR_clear_error) err_clear_error;
    decltype(&ERR_error_string_n) err_error_string_n;
    decltype(&BIO_get_new_index) bio_get_new_index;
    decltype(&BIO_meth_new) bio_meth_new;
    decltype(&BIO_meth_set_write) bio_meth_set_write;
    decltype(&BIO_meth_set_read) bio_meth_set_read;
    decltype(&BIO_meth_set_ctrl) bio_meth_set_ctrl;
    decltype(&BIO_meth_set_create) bio_meth_set_create;
    decltype(&BIO_new) bio_new;
    decltype(&BIO_set_data) bio_set_data;
    decltype(&BIO_get_data) bio_get_data;
    decltype(&BIO_set_init) bio_set_init;
    decltype(&BIO_set_flags) bio_set_flags;
    decltype(&BIO_clear_flags) bio_clear_flags;
};

// Resolves the entries from libssl.so.3 in member order and stops at the first name that does not
// resolve. Because of the && chain, a partly filled table is reported as a failure. The ERR_, BIO_
// and X509_ names are looked up through the libssl handle.
bool Load(OpenSslApi& api) {
    using shared_library::Resolve;
    void* l = shared_library::Open("libssl.so.3");
    return l != nullptr && Resolve(l, "TLS_client_method", api.client_method) &&
           Resolve(l, "SSL_CTX_new", api.ctx_new) && Resolve(l, "SSL_CTX_free", api.ctx_free) &&
           Resolve(l, "SSL_CTX_ctrl", api.ctx_ctrl) &&
           Resolve(l, "SSL_CTX_set_options", api.ctx_set_options) &&
           Resolve(l, "SSL_CTX_set_verify", api.ctx_set_verify) &&
           Resolve(l, "SSL_CTX_set_default_verify_paths", api.ctx_set_default_verify_paths) &&
           Resolve(l, "SSL_CTX_load_verify_locations", api.ctx_load_verify_locations) &&
           Resolve(l, "SSL_new", api.ssl_new) && Resolve(l, "SSL_free", api.ssl_free) &&
           Resolve(l, "SSL_ctrl", api.ssl_ctrl) && Resolve(l, "SSL_set_bio", api.set_bio) &&
           Resolve(l, "SSL_set1_host", api.set1_host) &&
           Resolve(l, "SSL_get0_param", api.get0_param) &&
           Resolve(l, "X509_VERIFY_PARAM_set1_ip_asc", api.param_set1_ip_asc) &&
           Resolve(l, "SSL_connect", api.connect) && Resolve(l, "SSL_get_error", api.get_error) &&
           Resolve(l, "SSL_get_verify_result", api.get_verify_result) &&
           Resolve(l, "X509_verify_cert_error_string", api.verify_cert_error_string) &&
           Resolve(l, "SSL_write_ex", api.write_ex) && Resolve(l, "SSL_read_ex", api.read_ex) &&
           Resolve(l, "SSL_shutdown", api.shutdown) &&
           Resolve(l, "ERR_get_error", api.err_get_error) &&
           Resolve(l, "ERR_peek_error", api.err_peek_error) &&
           Resolve(l, "ERR_clear_error", api.err_clear_error) &&
           Resolve(l, "ERR_error_string_n", api.err_error_string_n) &&
           Resolve(l, "BIO_get_new_index", api.bio_get_new_index) &&
           Resolve(l, "BIO_meth_new", api.bio_meth_new) &&
           Resolve(l, "BIO_meth_set_write", api.bio_meth_set_write) &&
           Resolve(l, "BIO_meth_set_read", api.bio_meth_set_read) &&
           Resolve(l, "BIO_meth_set_ctrl", api.bio_meth_set_ctrl) &&
           Resolve(l, "BIO_meth_set_create", api.bio_meth_set_create) &&
           Resolve(l, "BIO_new", api.bio_new) && Resolve(l, "BIO_set_data", api.bio_set_data) &&
           Resolve(l, "BIO_get_data", api.bio_get_data) &&
           Resolve(l, "BIO_set_init", api.bio_set_init) &&
           Resolve(l, "BIO_set_flags", api.bio_set_flags) &&
           Resolve(l, "BIO_clear_flags", api.bio_clear_flags);
}

// Null when Load failed; Prepare checks this before any other call into the table.
const OpenSslApi* OpenSsl() {
    return shared_library::LoadOnce(&Load);
}

// Only once a session has begun, which needs the table loaded.
const OpenSslApi& Ssl() {
    return *OpenSsl();
}

// The operator's message when libssl.so.3 cannot be opened or lacks a name. It becomes the detail
// of a Handshake failure.
constexpr const char* kNoLibraryText = "libssl (libssl.so.3) を読み込めません";

// The BIO's data is the session's socket member, which outlives the BIO.
SOCKET SocketOf(BIO* bio) {
    // The cast must match Prepare, which stores &socket_ as the BIO's data.
    return *static_cast<const SOCKET*>(Ssl().bio_get_data(bio));
}

// The socket BIO of OpenSSL writes with write(), which raises SIGPIPE on a
// closed peer; this one sends through the stream's own calls instead.
int BioWrite(BIO* bio, const char* bytes, int count) {
    // The retry flags are cleared first because OpenSSL reads them after the call to tell a
    // would-block from a hard error. A flag left over from an earlier call would turn a real
    // failure into a retry.
    Ssl().bio_clear_flags(bio, BIO_FLAGS_RWS | BIO_FLAGS_SHOULD_RETRY);
    bool wouldBlock = false;
    const long n =
        TrySendOnTcpStream(SocketOf(bio), bytes, static_cast<std::size_t>(count), wouldBlock);
    // WRITE with SHOULD_RETRY makes SSL_get_error report SSL_ERROR_WANT_WRITE, which WaitFor turns
    // into a wait for writability; n is -1 here.
    if (wouldBlock) Ssl().bio_set_flags(bio, BIO_FLAGS_WRITE | BIO_FLAGS_SHOULD_RETRY);
    // A -1 with no flag set reaches SSL_get_error as SSL_ERROR_SYSCALL. The socket error that the
    // stream call recorded stays in place for RecordTransferError.
    return static_cast<int>(n);
}

// Works as BioWrite, for reads. A return of 0 (peer closed) leaves the flags clear, so OpenSSL
// sees end of file.
int BioRead(BIO* bio, char* buffer, int count) {
    Ssl().bio_clear_flags(bio, BIO_FLAGS_RWS | BIO_FLAGS_SHOULD_RETRY);
    bool wouldBlock = false;
    const long n =
        TryReceiveOnTcpStream(SocketOf(bio), buffer, static_cast<std::size_t>(count), wouldBlock);
    if (wouldBlock) Ssl().bio_set_flags(bio, BIO_FLAGS_READ | BIO_FLAGS_SHOULD_RETRY);
    return static_cast<int>(n);
}

// Only flush is answered, with success, since each write has already gone to the socket. Every
// other control, pending-byte queries among them, answers 0.
long BioControl(BIO*, int command, long, void*) {
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

// Marks the BIO ready at creation. There is nothing to allocate, because Prepare sets the data
// pointer afterwards.
int BioCreate(BIO* bio) {
    Ssl().bio_set_init(bio, 1);
    return 1;
}

// Built once, by the static initializer, on first use. A null from BIO_meth_new stays null and
// makes each later Prepare fail. BIO_TYPE_SOURCE_SINK marks the BIO as an end point, and the new
// index keeps its type apart from OpenSSL's own.
const BIO_METHOD* StreamBioMethod() {
    static BIO_METHOD* method = [] {
        const OpenSslApi& ssl = Ssl();
        BIO_METHOD* m =
            ssl.bio_meth_new(ssl.bio_get_new_index() | BIO_TYPE_SOURCE_SINK, "kelmar stream");
        if (m != nullptr) {
            ssl.bio_meth_set_write(m, BioWrite);
            ssl.bio_meth_set_read(m, BioRead);
            ssl.bio_meth_set_ctrl(m, BioControl);
            ssl.bio_meth_set_create(m, BioCreate);
        }
        return m;
    }();
    return method;
}

// OpenSSL's own words for the errors it queued, oldest first.
std::string OpenSslErrorText() {
    std::string text;
    const OpenSslApi& ssl = Ssl();
    // Draining the queue while reading it means the next OpenSSL call starts with no stale errors.
    // An empty queue gives an empty string, which Handshake replaces for a bare SYSCALL failure.
    for (unsigned long code = ssl.err_get_error(); code != 0; code = ssl.err_get_error()) {
        char line[256] = {};
        // err_error_string_n truncates to the buffer and terminates it, so each line holds at most
        // 255 characters.
        ssl.err_error_string_n(code, line, sizeof line);
        if (!text.empty()) text += "\r\n";
        text += line;
    }
    return text;
}

// Chooses between the IP check and the host-name check in Prepare; the parsed address itself is
// not needed.
bool IsDottedAddress(const std::string& name) {
    std::uint32_t ignored = 0;
    return ParseDottedIPv4(name, ignored);
}

}  // namespace

// ssl_ is freed before ctx_, which it refers to. The BIO passed to set_bio goes with ssl_. The
// socket is not closed here.
TlsSession::~TlsSession() {
    if (ssl_ != nullptr) Ssl().ssl_free(ssl_);
    if (ctx_ != nullptr) Ssl().ctx_free(ctx_);
}

// Always returns false, so callers can return Fail(...) directly. WSAECONNABORTED gives
// socket-level callers an error code even for TLS causes, while failure_ and detail_ hold the
// reason.
bool TlsSession::Fail(TlsFailure failure, std::string detail) {
    failure_ = failure;
    detail_ = std::move(detail);
    WSASetLastError(WSAECONNABORTED);
    return false;
}

// Any ctx_ or ssl_ already made when a step fails is left for the destructor to free.
bool TlsSession::Prepare(const std::string& serverName, const std::string& caFile) {
    if (OpenSsl() == nullptr) return Fail(TlsFailure::Handshake, kNoLibraryText);
    const OpenSslApi& ssl = Ssl();
    // Clears errors left by earlier calls on this thread, so OpenSslErrorText reports only this
    // setup's errors.
    ssl.err_clear_error();
    ctx_ = ssl.ctx_new(ssl.client_method());
    // StreamBioMethod is built here, before any BIO is needed, so a failure to build it is
    // reported through the same path.
    if (ctx_ == nullptr || StreamBioMethod() == nullptr) {
        return Fail(TlsFailure::Handshake, OpenSslErrorText());
    }
    // Written-out SSL_CTX_set_min_proto_version: TLS 1.0 and 1.1 are refused.
    ssl.ctx_ctrl(ctx_, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr);
    // With SSL_VERIFY_PEER and no callback, a certificate that does not verify aborts SSL_connect.
    // Handshake then reads the reason from get_verify_result.
    ssl.ctx_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
    // A peer that closes without close_notify ends the stream like a FIN.
    ssl.ctx_set_options(ctx_, SSL_OP_IGNORE_UNEXPECTED_EOF);
    // These modes let write_ex report only part of the buffer written. Send adds that part up and
    // continues from the new offset.
    ssl.ctx_ctrl(ctx_, SSL_CTRL_MODE,
                 SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER, nullptr);
    // The system's trusted certificates are loaded first, and caFile is added to them rather than
    // replacing them.
    if (ssl.ctx_set_default_verify_paths(ctx_) != 1) {
        return Fail(TlsFailure::Certificate, OpenSslErrorText());
    }
    if (!caFile.empty() && ssl.ctx_load_verify_locations(ctx_, caFile.c_str(), nullptr) != 1) {
        return Fail(TlsFailure::Certificate, caFile + ": " + OpenSslErrorText());
    }
    ssl_ = ssl.ssl_new(ctx_);
    // bio_new is tried only when ssl_new succeeded; either one failing ends with the queued error
    // text.
    BIO* bio = ssl_ != nullptr ? ssl.bio_new(StreamBioMethod()) : nullptr;
    if (bio == nullptr) return Fail(TlsFailure::Handshake, OpenSslErrorText());
    // The BIO reads socket_ through this pointer on each call. The session is neither copyable nor
    // movable, so the pointer stays valid for the session's life.
    ssl.bio_set_data(bio, &socket_);
    // The same BIO serves both directions, and set_bio hands it to ssl_, so ssl_free releases it.
    ssl.set_bio(ssl_, bio, bio);
    // The host name goes out as SNI (what SSL_set_tlsext_host_name does).
    const bool named =
        IsDottedAddress(serverName)
            ? ssl.param_set1_ip_asc(ssl.get0_param(ssl_), serverName.c_str()) == 1
            : ssl.ssl_ctrl(ssl_, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                           const_cast<char*>(serverName.c_str())) == 1 &&
                  ssl.set1_host(ssl_, serverName.c_str()) == 1;
    if (!named) return Fail(TlsFailure::Handshake, serverName + ": " + OpenSslErrorText());
    return true;
}

bool TlsSession::WaitFor(int sslError, const Deadline& deadline) const {
    // Only the two want states lead to a wait. Any other error returns false without touching the
    // recorded socket error, and the caller records it.
    if (sslError != SSL_ERROR_WANT_READ && sslError != SSL_ERROR_WANT_WRITE) return false;
    return WaitOnTcpStream(socket_, sslError == SSL_ERROR_WANT_WRITE, deadline);
}

bool TlsSession::Handshake(SOCKET s, const std::string& serverName, const std::string& caFile,
                           int waitLimitMs, const Deadline& lifeEnd) {
    // socket_ is set before Prepare because the BIO made there reads it. failure_ and detail_ are
    // reset so that a success leaves no earlier reason behind.
    socket_ = s;
    failure_ = TlsFailure::None;
    detail_.clear();
    if (ssl_ != nullptr) return Fail(TlsFailure::Handshake, "TLS is already active");
    if (!Prepare(serverName, caFile)) return false;
    // Loading the certificates is no wait for the peer: the limit starts now.
    const Deadline deadline = Deadline::Earlier(Deadline::In(waitLimitMs), lifeEnd);
    const OpenSslApi& ssl = Ssl();
    for (;;) {
        // Cleared on every attempt, so that get_error and the error text reflect only this
        // connect.
        ssl.err_clear_error();
        const int rc = ssl.connect(ssl_);
        if (rc == 1) {
            established_ = true;
            return true;
        }
        const int sslError = ssl.get_error(ssl_, rc);
        if (sslError == SSL_ERROR_WANT_READ || sslError == SSL_ERROR_WANT_WRITE) {
            if (!WaitFor(sslError, deadline)) return false;  // the wait recorded why
            continue;
        }
        // A verification failure is checked before the error queue, so the operator sees the
        // certificate reason rather than OpenSSL's generic handshake error.
        const long verify = ssl.get_verify_result(ssl_);
        if (verify != X509_V_OK) {
            // The queued errors are dropped because the verify string already says why.
            ssl.err_clear_error();
            return Fail(TlsFailure::Certificate, ssl.verify_cert_error_string(verify));
        }
        std::string detail = OpenSslErrorText();
        // A SYSCALL result with nothing queued gets a fixed text, so detail() is not empty for it.
        if (detail.empty() && sslError == SSL_ERROR_SYSCALL) {
            detail = "the connection closed during the handshake";
        }
        return Fail(TlsFailure::Handshake, detail);
    }
}

// The socket error from BioRead or BioWrite is kept only for a bare SYSCALL. Any TLS-level error,
// or a SYSCALL with OpenSSL errors queued, is recorded as WSAECONNABORTED.
void TlsSession::RecordTransferError(int sslError) const {
    // A failed socket call has recorded its error already.
    if (sslError != SSL_ERROR_SYSCALL || Ssl().err_peek_error() != 0) {
        WSASetLastError(WSAECONNABORTED);
    }
    // The queue is emptied so it cannot mislead the next call's get_error.
    Ssl().err_clear_error();
}

// Returns count only when every byte went out. Progress made before a failure is not reported,
// since SOCKET_ERROR carries no byte count.
int TlsSession::Send(const char* bytes, int count, int progressLimitMs, const Deadline& deadline) {
    int sent = 0;
    // waitEnd is the earlier of progressLimitMs from now and deadline. It is pushed out after each
    // successful write, so only a stall, not a long send, runs into the progress limit. With a
    // 5000 ms limit, a write every 4 s keeps the send going until deadline.
    Deadline waitEnd = Deadline::Earlier(Deadline::In(progressLimitMs), deadline);
    const OpenSslApi& ssl = Ssl();
    while (sent < count) {
        ssl.err_clear_error();
        std::size_t written = 0;
        const int rc =
            ssl.write_ex(ssl_, bytes + sent, static_cast<std::size_t>(count - sent), &written);
        if (rc == 1) {
            sent += static_cast<int>(written);
            waitEnd = Deadline::Earlier(Deadline::In(progressLimitMs), deadline);
            continue;
        }
        const int sslError = ssl.get_error(ssl_, rc);
        // A want state waits and then retries from the same offset. A timed-out wait has already
        // recorded WSAETIMEDOUT.
        if (WaitFor(sslError, waitEnd)) continue;
        // Only errors other than the want states are translated; for a want state, the failed wait
        // recorded its own reason.
        if (sslError != SSL_ERROR_WANT_READ && sslError != SSL_ERROR_WANT_WRITE) {
            RecordTransferError(sslError);
        }
        return SOCKET_ERROR;
    }
    return sent;
}

int TlsSession::Receive(void* buffer, int count, const Deadline& deadline) {
    // read_ex is not called for zero bytes; 0 is returned at once.
    if (count == 0) return 0;
    const OpenSslApi& ssl = Ssl();
    for (;;) {
        ssl.err_clear_error();
        std::size_t received = 0;
        // Returns whatever one read yields, which may be less than count, as a plain recv would.
        const int rc = ssl.read_ex(ssl_, buffer, static_cast<std::size_t>(count), &received);
        if (rc == 1) return static_cast<int>(received);
        const int sslError = ssl.get_error(ssl_, rc);
        // ZERO_RETURN covers close_notify and, with SSL_OP_IGNORE_UNEXPECTED_EOF, a bare close by
        // the peer; both end the stream with 0.
        if (sslError == SSL_ERROR_ZERO_RETURN) return 0;
        // A read can report WANT_WRITE when the TLS layer must send before it can read, so WaitFor
        // may wait for writability here.
        if (WaitFor(sslError, deadline)) continue;
        if (sslError != SSL_ERROR_WANT_READ && sslError != SSL_ERROR_WANT_WRITE) {
            RecordTransferError(sslError);
        }
        return SOCKET_ERROR;
    }
}

// established_ is cleared first, so a second call does nothing. A session whose handshake never
// finished sends nothing.
void TlsSession::Shutdown() {
    if (!established_) return;
    established_ = false;
    Ssl().err_clear_error();
    Ssl().shutdown(ssl_);  // its answer is not awaited
    // Errors from the shutdown, such as on a closed socket, are discarded so they cannot appear in
    // a later OpenSslErrorText.
    Ssl().err_clear_error();
}
