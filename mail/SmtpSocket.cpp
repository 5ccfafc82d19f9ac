#include "mail/SmtpSocket.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "mail/MailFormat.h"
#include "mail/QuotedPrintable.h"
#include "platform/base/MessageBox.h"
#include "platform/base/WinsockError.h"
#include "platform/text/Cp932.h"

namespace {

// Shared by every CSmtpSocket; only the user-interface thread touches it. A
// receive fills at most 254 bytes, so its text always ends in a zero inside.
char g_replyBuffer[256];
constexpr int kReplyReceiveMax = 254;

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

// A one-line field in its wire form.
std::string WireLine(const std::string& utf8) {
    return Utf8ToCp932(FirstLineOf(utf8));
}

}  // namespace

bool ReplyHasCode(std::string_view reply, std::string_view code) {
    return code.size() == 3 && reply.size() >= 3 && reply.substr(0, 3) == code;
}

CSmtpSocket::~CSmtpSocket() = default;

BOOL CSmtpSocket::ConnectServer(const std::string& server, UINT serverPort, UINT localPort,
                                int socketType, const char* localAddress) {
    if (!Create(localPort, socketType, localAddress)) return FALSE;
    return Connect(server, serverPort);
}

int CSmtpSocket::ReceiveReply(std::string& reply, int flags) {
    std::memset(g_replyBuffer, 0, sizeof g_replyBuffer);
    const int received = Receive(g_replyBuffer, kReplyReceiveMax, flags);
    reply.assign(g_replyBuffer);
    return received;
}

void CSmtpSocket::ShowSocketError(int error) {
    AfxMessageBox(SocketErrorText(error));
}

std::string CSmtpSocket::SocketErrorText(int error) {
    const char* text = kGenericSocketErrorText;
    for (const SocketErrorName& known : kSocketErrorTexts) {
        if (known.error == error) text = known.text;
    }
    char number[48] = {};
    std::snprintf(number, sizeof number, "(エラー番号 %d)\r\n", error);
    return std::string(text) + number;
}

int CSmtpSocket::SendString(std::string_view bytes, int flags) {
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return SOCKET_ERROR;
    return Send(bytes.data(), static_cast<int>(bytes.size()), flags);
}

int CSmtpSocket::SendHelo(const std::string& sender, int flags) {
    // The "@" is looked for in UTF-8: in CP932 0x40 is also a trail byte.
    const std::string_view line = FirstLineOf(sender);
    const std::size_t at = line.find('@');
    const std::string_view domain = at == std::string_view::npos ? line : line.substr(at + 1);
    return SendString("HELO " + Utf8ToCp932(domain) + "\r\n", flags);
}

int CSmtpSocket::SendMailFrom(const std::string& sender, int flags) {
    return SendString("MAIL FROM:<" + WireLine(sender) + ">\r\n", flags);
}

int CSmtpSocket::SendRcptTo(const std::string& recipient, int flags) {
    return SendString("RCPT TO:<" + WireLine(recipient) + ">\r\n", flags);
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
    return SendString("X-Mailer: <" + WireLine(mailer) + ">\r\n", flags);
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
    const std::string encoded = CQuotedPrintable::Encode(Utf8ToCp932(text));
    int result = 0;
    for (std::size_t offset = 0; offset < encoded.size() && result != SOCKET_ERROR;
         offset += kEncodedPiece) {
        result = SendString(std::string_view(encoded).substr(offset, kEncodedPiece), flags);
    }
    return result;
}

int CSmtpSocket::SendBodyLine(const std::string& line, int flags) {
    const std::string encoded = CQuotedPrintable::EncodeBodyLine(Utf8ToCp932(line));
    return SendString(DotStuff(encoded) + "\r\n", flags);
}
