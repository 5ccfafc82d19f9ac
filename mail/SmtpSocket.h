// The client side of a plain SMTP dialogue (RFC 5321: HELO, MAIL, RCPT, DATA,
// QUIT) and the writers of the report message (RFC 5322 header, MIME
// quoted-printable body). Writers take UTF-8 and send CP932; each returns what
// SendString returned, and nothing reads a reply but ReceiveReply.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "platform/base/SecretString.h"
#include "platform/tcp/Socket.h"

// The SMTP reply test: the reply's first three characters equal the code. A
// reply shorter than that fails; nothing after them is looked at.
bool ReplyHasCode(std::string_view reply, std::string_view code);

class CSmtpSocket : public CSocket {
public:
    ~CSmtpSocket() override;

    // Creates the socket and connects it to the server. Non-zero when
    // connected; 0 when creating, resolving or connecting failed.
    BOOL ConnectServer(const std::string& server, UINT serverPort, UINT localPort, int socketType,
                       const char* localAddress);

    // One receive of at most 254 bytes into the shared reply buffer, zeroed
    // first; reply gets the buffer's text up to its first zero byte. Returns
    // what the receive returned: bytes, 0 when the server closed, SOCKET_ERROR.
    int ReceiveReply(std::string& reply, int flags = 0);

    // One complete reply, every line of a multi-line one ("250-..." up to
    // "250 ..."), through as many receives as it takes; bytes beyond it wait
    // for the next call. Returns the reply's length, 0 when the server closed
    // first (reply then holds what came), SOCKET_ERROR on a failed receive or
    // a reply beyond 64 KiB (WSAEMSGSIZE).
    int ReceiveFullReply(std::string& reply);
    // True when bytes beyond the last complete reply have arrived.
    bool HasPendingReplyBytes() const { return !m_pending.empty(); }

    // Shows the text for a socket error number in an application message box.
    static void ShowSocketError(int error);
    // A Japanese text naming the error and its number; never empty.
    static std::string SocketErrorText(int error);

    // Sends every byte as it stands.
    int SendString(std::string_view bytes, int flags = 0);

    // "HELO " + the part of the sender after its first "@" (all of it without one).
    int SendHelo(const std::string& sender, int flags = 0);
    // "EHLO " + the domain HELO would name.
    int SendEhlo(const std::string& sender, int flags = 0);
    int SendStartTls(int flags = 0);
    // "AUTH PLAIN" with the initial response (RFC 4616); the line is built
    // in secret memory and wiped once sent.
    int SendAuthPlain(const std::string& user, const SecretString& password);
    int SendAuthLogin();
    // One base64 line of the AUTH LOGIN exchange, built and wiped as above.
    int SendBase64Line(std::string_view text);
    int SendMailFrom(const std::string& sender, int flags = 0);
    int SendRcptTo(const std::string& recipient, int flags = 0);
    int SendData(int flags = 0);
    int SendEndOfData();
    int SendQuit(int flags = 0);

    int SendFromHeader(const std::string& sender, int flags = 0);
    int SendToHeader(const std::string& recipient, int flags = 0);
    int SendDateHeader(const std::tm& local, int flags = 0);
    int SendMimeVersion(int major, int minor, int flags = 0);
    int SendXMailer(const std::string& mailer, int flags = 0);
    int SendSubject(const std::string& subject, int flags = 0);
    int SendContentType(int flags = 0);
    int SendContentTransferEncoding(int flags = 0);
    // The text quoted-printable encoded as one line, in pieces of at most 10
    // bytes, up to a piece that fails (SOCKET_ERROR); sends nothing (and
    // returns 0) when the text is empty.
    int SendEncoded(const std::string& text, int flags = 0);
    // One body line quoted-printable encoded, soft-broken, dot-stuffed and
    // ended by CRLF.
    int SendBodyLine(const std::string& line, int flags = 0);

private:
    std::string m_pending;  // received bytes beyond the last full reply
};
