/*
 * Runs the client half of an SMTP exchange over a CSocket. Each Send method builds one command or
 * header line, converting UTF-8 fields to CP932, and passes it to SendString, which hands the
 * bytes to Send and returns its result. Replies come back in one of two ways. ReceiveReply makes a
 * single receive into a buffer shared by every socket. ReceiveFullReply keeps bytes past a
 * complete reply in m_pending, so a later call sees what an earlier one left. AUTH PLAIN
 * credentials are assembled only inside SecretString memory.
 */
#include "mail/SmtpSocket.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "mail/Base64.h"
#include "mail/EhloReply.h"
#include "mail/MailFormat.h"
#include "mail/QuotedPrintable.h"
#include "platform/base/MessageBox.h"
#include "platform/base/WinsockError.h"
#include "platform/text/Cp932.h"

namespace {

// Shared by every CSmtpSocket; only the user-interface thread touches it. A
// receive fills at most 254 bytes, so its text always ends in a zero inside.
char g_replyBuffer[256];
// Two bytes short of the buffer: after ReceiveReply zeroes it, even a full 254-byte receive leaves
// a zero terminator at index 254.
constexpr int kReplyReceiveMax = 254;

// Size of each send SendEncoded makes; a 25-byte encoding goes out as 10, 10 and 5 bytes.
constexpr std::size_t kEncodedPiece = 10;

struct SocketErrorName {
    int error;
    const char* text;
};

constexpr SocketErrorName kSocketErrorTexts[] = {
    {WSAETIMEDOUT, "ERROR: SMTP サーバーとの通信がタイムアウトしました"},
    {WSAECONNREFUSED, "ERROR: SMTP サーバーに接続を拒否されました"},
    {WSAECONNRESET, "ERROR: SMTP サーバーとの接続がリセットされました"},
    {WSAECONNABORTED, "ERROR: SMTP サーバーとの接続が中断されました"},
    {WSAENOTCONN, "ERROR: SMTP サーバーに接続されていません"},
    {WSAEHOSTUNREACH, "ERROR: SMTP サーバーに到達できません"},
    {WSAENETUNREACH, "ERROR: SMTP サーバーへのネットワークに到達できません"},
    {WSAENETDOWN, "ERROR: ネットワークが利用できません"},
    {WSAENOBUFS, "ERROR: ソケットのバッファが不足しています"},
    {WSAHOST_NOT_FOUND, "ERROR: SMTP サーバーが見つかりません"},
    {WSATRY_AGAIN, "ERROR: SMTP サーバーの名前を一時的に解決できませんでした"},
};
constexpr const char* kGenericSocketErrorText = "ERROR: ソケットエラーが発生しました";

// Cap on bytes held while waiting for a reply's end; it is checked before each receive, so
// m_pending can pass it by up to one 512-byte receive before the error.
constexpr std::size_t kFullReplyMax = std::size_t{64} * 1024;

// The domain HELO and EHLO name: the sender's part after its first "@" (all
// of it without one), CP932. The "@" is looked for in UTF-8: in CP932 0x40 is
// also a trail byte.
std::string HeloDomain(const std::string& sender) {
    const std::string_view line = FirstLineOf(sender);
    const std::size_t at = line.find('@');
    return Utf8ToCp932(at == std::string_view::npos ? line : line.substr(at + 1));
}

// A one-line field in its wire form.
std::string WireLine(const std::string& utf8) {
    return Utf8ToCp932(FirstLineOf(utf8));
}

}  // namespace

bool ReplyHasCode(std::string_view reply, std::string_view code) {
    // ("250 OK", "250") is true; ("25", "250") is false, and a code not exactly three characters
    // long never matches.
    return code.size() == 3 && reply.size() >= 3 && reply.substr(0, 3) == code;
}

CSmtpSocket::~CSmtpSocket() = default;

BOOL CSmtpSocket::ConnectServer(const std::string& server, UINT serverPort, UINT localPort,
                                int socketType, const char* localAddress) {
    // Create must succeed before Connect is tried; a failed Create returns FALSE without
    // connecting.
    if (!Create(localPort, socketType, localAddress)) return FALSE;
    return Connect(server, serverPort);
}

int CSmtpSocket::ReceiveReply(std::string& reply, int flags) {
    // Zeroing first lets assign stop at the end of the received bytes; a zero byte inside the data
    // also cuts the reply there.
    std::memset(g_replyBuffer, 0, sizeof g_replyBuffer);
    const int received = Receive(g_replyBuffer, kReplyReceiveMax, flags);
    reply.assign(g_replyBuffer);
    return received;
}

int CSmtpSocket::ReceiveFullReply(std::string& reply) {
    // Each pass adds at least one byte, so the size cap bounds the passes.
    for (;;) {
        // This is checked before any receive, so a reply already left in m_pending by an earlier
        // call is returned without touching the socket.
        const std::size_t end = CompleteReplyEnd(m_pending);
        if (end != std::string::npos) {
            reply = m_pending.substr(0, end);
            m_pending.erase(0, end);
            return static_cast<int>(reply.size());
        }
        if (m_pending.size() > kFullReplyMax) {
            WSASetLastError(WSAEMSGSIZE);
            return SOCKET_ERROR;
        }
        char buffer[512];
        const int received = Receive(buffer, sizeof buffer);
        if (received == SOCKET_ERROR) return SOCKET_ERROR;
        // The server closed before a complete reply arrived: whatever partial bytes there are are
        // handed over, and m_pending is left empty.
        if (received == 0) {
            reply.swap(m_pending);
            m_pending.clear();
            return 0;
        }
        m_pending.append(buffer, static_cast<std::size_t>(received));
    }
}

void CSmtpSocket::ShowSocketError(int error) {
    AfxMessageBox(SocketErrorText(error));
}

std::string CSmtpSocket::SocketErrorText(int error) {
    // A number not in the table, say 12345, keeps the generic text; a listed number swaps in its
    // own.
    const char* text = kGenericSocketErrorText;
    for (const SocketErrorName& known : kSocketErrorTexts) {
        if (known.error == error) text = known.text;
    }
    char number[48] = {};
    // 48 bytes hold the label with any int; the result is the text, then the number in
    // parentheses, then CRLF.
    std::snprintf(number, sizeof number, "(エラー番号 %d)\r\n", error);
    return std::string(text) + number;
}

int CSmtpSocket::SendString(std::string_view bytes, int flags) {
    // Send takes an int length, so a larger view is refused with SOCKET_ERROR and nothing is sent.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return SOCKET_ERROR;
    return Send(bytes.data(), static_cast<int>(bytes.size()), flags);
}

int CSmtpSocket::SendHelo(const std::string& sender, int flags) {
    return SendString(FormatBoundedLine("HELO ", HeloDomain(sender), ""), flags);
}

int CSmtpSocket::SendEhlo(const std::string& sender, int flags) {
    return SendString(FormatBoundedLine("EHLO ", HeloDomain(sender), ""), flags);
}

int CSmtpSocket::SendStartTls(int flags) {
    return SendString("STARTTLS\r\n", flags);
}

int CSmtpSocket::SendAuthPlain(const std::string& user, const SecretString& password) {
    // "\0user\0password" (RFC 4616), in secret memory like the line made of it.
    SecretString credentials = SecretString::OfSize(user.size() + password.size() + 2);
    // The size is never below 2, so empty here means OfSize gave no usable buffer; the command is
    // then not sent.
    if (credentials.empty()) return SOCKET_ERROR;
    char* at = credentials.data();
    *at++ = '\0';
    at += user.copy(at, user.size());
    *at++ = '\0';
    password.view().copy(at, password.size());
    return SendString(Base64Line("AUTH PLAIN ", credentials.view()).view());
}

int CSmtpSocket::SendAuthLogin() {
    return SendString("AUTH LOGIN\r\n");
}

int CSmtpSocket::SendBase64Line(std::string_view text) {
    return SendString(Base64Line("", text).view());
}

int CSmtpSocket::SendMailFrom(const std::string& sender, int flags) {
    return SendString(FormatBoundedLine("MAIL FROM:<", WireLine(sender), ">"), flags);
}

int CSmtpSocket::SendRcptTo(const std::string& recipient, int flags) {
    return SendString(FormatBoundedLine("RCPT TO:<", WireLine(recipient), ">"), flags);
}

int CSmtpSocket::SendData(int flags) {
    return SendString("DATA\r\n", flags);
}

int CSmtpSocket::SendEndOfData() {
    return SendString("\r\n.\r\n");
}

int CSmtpSocket::SendQuit(int flags) {
    return SendString("QUIT\r\n", flags);
}

int CSmtpSocket::SendFromHeader(const std::string& sender, int flags) {
    return SendString(FormatAddressHeader("From", WireLine(sender)), flags);
}

int CSmtpSocket::SendToHeader(const std::string& recipient, int flags) {
    return SendString(FormatAddressHeader("To", WireLine(recipient)), flags);
}

int CSmtpSocket::SendDateHeader(const std::tm& local, int flags) {
    return SendString(FormatDateHeader(local), flags);
}

int CSmtpSocket::SendMimeVersion(int major, int minor, int flags) {
    char line[64] = {};
    std::snprintf(line, sizeof line, "MIME-Version: %d.%d\r\n", major, minor);
    return SendString(line, flags);
}

int CSmtpSocket::SendXMailer(const std::string& mailer, int flags) {
    return SendString(FormatBoundedLine("X-Mailer: <", WireLine(mailer), ">"), flags);
}

int CSmtpSocket::SendSubject(const std::string& subject, int flags) {
    return SendString(FormatSubjectHeader(WireLine(subject)), flags);
}

int CSmtpSocket::SendContentType(int flags) {
    return SendString("Content-Type: text/plain; charset=Shift_JIS\r\n", flags);
}

int CSmtpSocket::SendContentTransferEncoding(int flags) {
    return SendString("Content-Transfer-Encoding: quoted-printable\r\n", flags);
}

int CSmtpSocket::SendEncoded(const std::string& text, int flags) {
    // Converted to CP932 before encoding, so the escapes describe CP932 bytes, matching the
    // Shift_JIS charset that SendContentType declares.
    const std::string encoded = CQuotedPrintable::Encode(Utf8ToCp932(text));
    int result = 0;
    // Stops after the first piece that fails; the result is that piece's SOCKET_ERROR, or else the
    // last piece's count.
    for (std::size_t offset = 0; offset < encoded.size() && result != SOCKET_ERROR;
         offset += kEncodedPiece) {
        result = SendString(std::string_view(encoded).substr(offset, kEncodedPiece), flags);
    }
    return result;
}

int CSmtpSocket::SendBodyLine(const std::string& line, int flags) {
    // Encoding comes first and dot-stuffing runs on the encoded text, so a line that starts with
    // "." after encoding gets its extra dot.
    std::string wire = DotStuff(CQuotedPrintable::EncodeBodyLine(Utf8ToCp932(line)));
    wire += "\r\n";
    return SendString(wire, flags);
}
