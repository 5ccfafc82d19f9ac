/*
 * Runs the extended SMTP opening: TLS at once when asked, then the greeting and EHLO, then
 * STARTTLS with a second EHLO when asked, then the login. Each step runs only while the one before
 * ended Ready. Expect is the shared step: a failed send or receive ends as SocketError, and any
 * other reply code ends as Refused with the server's reply after the message. A failed handshake
 * ends as Abandoned with the socket's detail text, so nothing more is sent.
 */
#include "mail/SecureOpening.h"

#include "mail/EhloReply.h"
#include "platform/text/Cp932.h"

const char* const kPasswordNeedsTlsMessage =
    "ERROR: パスワードは暗号化された接続でのみ送信します。"
    "メール送信の詳細設定で STARTTLS か SSL/TLS を選んでください\r\n";

namespace {

constexpr const char* kGreetingFailure =
    "ERROR: SMTP サーバーから正常な応答が返ってきませんでした\r\n";
constexpr const char* kEhloFailure = "ERROR: SMTP サーバーが EHLO を受け付けませんでした\r\n";
constexpr const char* kStartTlsNotOffered =
    "ERROR: SMTP サーバーが STARTTLS に対応していないため、送信を中止しました\r\n";
constexpr const char* kStartTlsRefused =
    "ERROR: SMTP サーバーが STARTTLS を受け付けませんでした\r\n";
constexpr const char* kCertificateFailure =
    "ERROR: SMTP サーバーの証明書を検証できませんでした\r\n";
constexpr const char* kHandshakeFailure =
    "ERROR: SMTP サーバーとの TLS ハンドシェイクに失敗しました\r\n";
constexpr const char* kAuthFailure = "ERROR: SMTP サーバーでの認証に失敗しました\r\n";
constexpr const char* kLoginNotOffered =
    "ERROR: ユーザー名が設定されていますが、SMTP サーバーはログイン(AUTH PLAIN か LOGIN)を"
    "提供していないため、送信を中止しました。サーバーの EHLO の応答:\r\n";
constexpr const char* kInjectedBytes = "the server sent data before the TLS handshake";

using End = OpeningResult::End;

OpeningResult Ready() {
    return {End::Ready, {}};
}

OpeningResult SocketError() {
    return {End::SocketError, {}};
}

// The server's reply is shown as it came, CP932 read back into UTF-8.
OpeningResult Refused(const char* text, const std::string& reply = {}) {
    return {End::Refused, text + Cp932ToUtf8(reply)};
}

OpeningResult HandshakeFailed(const CSmtpSocket& socket) {
    // With no TLS failure recorded, the handshake counts as a socket error and gets the caller's
    // socket-error box.
    if (socket.LastTlsFailure() == TlsFailure::None) return SocketError();
    const char* text = socket.LastTlsFailure() == TlsFailure::Certificate ? kCertificateFailure
                                                                          : kHandshakeFailure;
    return {End::Abandoned, text + socket.TlsFailureDetail()};
}

// One command (already sent) and its reply: Ready when the reply has the code.
OpeningResult Expect(CSmtpSocket& socket, int sent, const char* code, const char* failure,
                     std::string& reply) {
    // A sent value of 0 reads a reply with no command sent first, as the greeting is read in
    // OpenSecureSession.
    if (sent == SOCKET_ERROR || socket.ReceiveFullReply(reply) == SOCKET_ERROR) {
        return SocketError();
    }
    return ReplyHasCode(reply, code) ? Ready() : Refused(failure, reply);
}

// EHLO and its reply, kept with what it offers.
OpeningResult Ehlo(CSmtpSocket& socket, const std::string& sender, EhloExtensions& offered,
                   std::string& reply) {
    OpeningResult result = Expect(socket, socket.SendEhlo(sender), "250", kEhloFailure, reply);
    // offered changes only on success. After STARTTLS, the second EHLO's offer replaces the first,
    // which came in clear.
    if (result.end == End::Ready) offered = ParseEhloReply(reply);
    return result;
}

OpeningResult UpgradeWithStartTls(CSmtpSocket& socket, const std::string& server,
                                  const SmtpOptions& options) {
    std::string reply;
    OpeningResult result = Expect(socket, socket.SendStartTls(), "220", kStartTlsRefused, reply);
    if (result.end != End::Ready) return result;
    // Anything after the 220 came in clear and must not be read as if secured.
    if (socket.HasPendingReplyBytes()) {
        return {End::Abandoned, kHandshakeFailure + std::string(kInjectedBytes)};
    }
    return socket.StartTls(server, options.caFile) ? Ready() : HandshakeFailed(socket);
}

// AUTH PLAIN, or AUTH LOGIN where only that is offered; no AUTH at all, and
// the box with the EHLO reply, where neither is.
OpeningResult Authenticate(CSmtpSocket& socket, const SmtpOptions& options,
                           const EhloExtensions& offered, const std::string& ehloReply) {
    if (!offered.authPlain && !offered.authLogin) return Refused(kLoginNotOffered, ehloReply);
    std::string reply;
    if (offered.authPlain) {
        return Expect(socket, socket.SendAuthPlain(options.user, options.password), "235",
                      kAuthFailure, reply);
    }
    // PLAIN is used whenever it is offered. LOGIN takes three exchanges, each only after the last
    // was Ready: 334 to AUTH LOGIN, 334 to the user, 235 to the password.
    OpeningResult result = Expect(socket, socket.SendAuthLogin(), "334", kAuthFailure, reply);
    if (result.end == End::Ready) {
        result = Expect(socket, socket.SendBase64Line(options.user), "334", kAuthFailure, reply);
    }
    if (result.end == End::Ready) {
        result = Expect(socket, socket.SendBase64Line(options.password.view()), "235", kAuthFailure,
                        reply);
    }
    return result;
}

}  // namespace

OpeningResult OpenSecureSession(CSmtpSocket& socket, const std::string& server,
                                const std::string& sender, const SmtpOptions& options) {
    // With SSL/TLS the handshake comes before the greeting, so the 220 is read over TLS.
    if (options.security == SmtpSecurity::Tls && !socket.StartTls(server, options.caFile)) {
        return HandshakeFailed(socket);
    }
    // reply is reused, so after each EHLO it holds that reply. Authenticate shows it when no login
    // is offered.
    std::string reply;
    OpeningResult result = Expect(socket, 0, "220", kGreetingFailure, reply);
    EhloExtensions offered;
    if (result.end == End::Ready) result = Ehlo(socket, sender, offered, reply);
    if (result.end != End::Ready) return result;
    if (options.security == SmtpSecurity::StartTls) {
        // A server without STARTTLS ends the delivery; the dialogue never goes on in clear.
        if (!offered.startTls) return Refused(kStartTlsNotOffered);
        result = UpgradeWithStartTls(socket, server, options);
        if (result.end == End::Ready) result = Ehlo(socket, sender, offered, reply);
        if (result.end != End::Ready) return result;
    }
    // With no user, the opening ends Ready without any AUTH.
    if (options.user.empty()) return result;
    return Authenticate(socket, options, offered, reply);
}
