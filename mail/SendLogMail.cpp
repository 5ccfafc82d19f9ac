#include "mail/SendLogMail.h"

#include "mail/MailFormat.h"
#include "mail/SmtpSocket.h"
#include "platform/base/Clock.h"
#include "platform/base/MessageBox.h"
#include "platform/base/WinsockError.h"
#include "platform/text/Cp932.h"

namespace {

constexpr UINT kSmtpPort = 25;
UINT g_smtpPort = kSmtpPort;

constexpr WORD kLastStage = 8;
constexpr int kKeepPosition = -1;

constexpr const char* kConnectFailure = "Could not connect to server";
constexpr const char* kTitle = "===== ＫＥＬＭＡＲメールログ =====\r\n\r\n";
constexpr const char* kMailer = "KELMAR Ver 1.0";

struct Delivery {
    const std::string& sender;
    const std::string& recipient;
    const std::string& subject;
    const std::function<std::vector<std::string>()>& readResultLines;
};

// Header lines, the empty line, the encoded title, the stamp and every
// results line. The clock is read once, so the Date line and the stamp agree.
void WriteMessage(CSmtpSocket& socket, const Delivery& mail) {
    const std::tm now = GetLocalTimeNow();
    socket.SendFromHeader(mail.sender);
    socket.SendToHeader(mail.recipient);
    socket.SendDateHeader(now);
    socket.SendMimeVersion(1, 0);
    socket.SendXMailer(kMailer);
    socket.SendSubject(mail.subject);
    socket.SendContentType();
    socket.SendContentTransferEncoding();
    socket.SendString("\r\n");
    socket.SendEncoded(kTitle);
    socket.SendString(FormatStamp(now));
    if (!mail.readResultLines) return;
    for (const std::string& line : mail.readResultLines()) socket.SendBodyLine(line);
}

// One send/reply pair of the dialogue. Sends are not checked: a failed send
// shows up at the reply that follows it.
struct DialogueStep {
    int position;           // bar position set before the command goes out
    int positionAfterSend;  // bar position set once it is out
    void (*write)(CSmtpSocket&, const Delivery&);
    const char* expectedCode;
    const char* failure;  // shown with the reply after it on any other code
};

constexpr DialogueStep kDialogue[] = {
    {kKeepPosition, kKeepPosition, nullptr, "220",
     "ERROR: SMTP サーバーから正常な応答が返ってきませんでした\r\n"},
    {2, kKeepPosition, [](CSmtpSocket& s, const Delivery& m) { s.SendHelo(m.sender); }, "250",
     "ERROR: 送信に失敗しました(送信者エラー)\r\n"},
    {3, kKeepPosition, [](CSmtpSocket& s, const Delivery& m) { s.SendMailFrom(m.sender); }, "250",
     "ERROR: 送信に失敗しました(送信者エラー)\r\n"},
    {4, kKeepPosition, [](CSmtpSocket& s, const Delivery& m) { s.SendRcptTo(m.recipient); }, "250",
     "ERROR: 送信エラーが発生しました\r\n"},
    {5, kKeepPosition, [](CSmtpSocket& s, const Delivery&) { s.SendData(); }, "354",
     "ERROR: 送信エラーが発生しました(データ)\r\n"},
    {6, 7,
     [](CSmtpSocket& s, const Delivery& m) {
         WriteMessage(s, m);
         s.SendEndOfData();
     },
     "250", "ERROR: 送信エラーが発生しました(メッセージ)\r\n"},
};

void SetPosition(IProgressBar& progress, int position) {
    if (position != kKeepPosition) progress.SetPos(position);
}

int ConnectFailureExit(int quiet) {
    if (!quiet) AfxMessageBox(kConnectFailure);
    return 0;
}

int SocketErrorExit(int quiet) {
    if (!quiet) CSmtpSocket::ShowSocketError(WSAGetLastError());
    return 0;
}

// The server's reply is shown as it came, CP932 read back into UTF-8.
int ReplyErrorExit(CSmtpSocket& socket, const DialogueStep& step, const std::string& reply,
                   int quiet) {
    if (!quiet) AfxMessageBox(step.failure + Cp932ToUtf8(reply));
    socket.SendQuit();  // its reply is not awaited
    return 0;
}

}  // namespace

int SendLogMail(const std::string& server, const std::string& sender, const std::string& recipient,
                const std::string& subject, int quiet, IProgressBar& progress,
                const std::function<std::vector<std::string>()>& readResultLines) {
    CSmtpSocket socket;
    progress.SetRange(0, kLastStage);
    progress.SetPos(1);
    if (!socket.ConnectServer(server, g_smtpPort, 0, SOCK_STREAM, nullptr)) {
        return ConnectFailureExit(quiet);
    }
    const Delivery mail{sender, recipient, subject, readResultLines};
    std::string reply;
    for (const DialogueStep& step : kDialogue) {
        SetPosition(progress, step.position);
        if (step.write) step.write(socket, mail);
        SetPosition(progress, step.positionAfterSend);
        if (socket.ReceiveReply(reply) == SOCKET_ERROR) return SocketErrorExit(quiet);
        if (!ReplyHasCode(reply, step.expectedCode)) {
            return ReplyErrorExit(socket, step, reply, quiet);
        }
    }
    progress.SetPos(kLastStage);
    socket.SendQuit();
    progress.SetPos(0);
    return 1;
}

void SetSmtpPortForTesting(UINT port) {
    g_smtpPort = port != 0 ? port : kSmtpPort;
}
