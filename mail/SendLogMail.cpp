#include "mail/SendLogMail.h"

#include <cstdio>

#include "mail/MailFormat.h"
#include "mail/SecureOpening.h"
#include "mail/SmtpSocket.h"
#include "platform/base/Clock.h"
#include "platform/base/MessageBox.h"
#include "platform/base/WinsockError.h"
#include "platform/text/Cp932.h"

namespace {

UINT g_smtpPortForTesting = 0;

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
    const std::vector<std::string>& openingLines;
};

bool Sent(int result) {
    return result != SOCKET_ERROR;
}

bool WriteHeader(CSmtpSocket& socket, const Delivery& mail, const std::tm& now) {
    return Sent(socket.SendFromHeader(mail.sender)) && Sent(socket.SendToHeader(mail.recipient)) &&
           Sent(socket.SendDateHeader(now)) && Sent(socket.SendMimeVersion(1, 0)) &&
           Sent(socket.SendXMailer(kMailer)) && Sent(socket.SendSubject(mail.subject)) &&
           Sent(socket.SendContentType()) && Sent(socket.SendContentTransferEncoding()) &&
           Sent(socket.SendString("\r\n"));
}

bool WriteOpeningLines(CSmtpSocket& socket, const Delivery& mail) {
    if (mail.openingLines.empty()) return true;
    for (const std::string& line : mail.openingLines) {
        if (!Sent(socket.SendBodyLine(line))) return false;
    }
    return Sent(socket.SendBodyLine(""));
}

bool WriteBody(CSmtpSocket& socket, const Delivery& mail, const std::tm& now) {
    if (!WriteOpeningLines(socket, mail)) return false;
    if (!Sent(socket.SendEncoded(kTitle)) || !Sent(socket.SendString(FormatStamp(now)))) {
        return false;
    }
    if (!mail.readResultLines) return true;
    for (const std::string& line : mail.readResultLines()) {
        if (!Sent(socket.SendBodyLine(line))) return false;
    }
    return true;
}

// Header lines, the empty line, any opening lines, the encoded title, the stamp and every
// results line, up to the first send that fails. The clock is read once, so
// the Date line and the stamp agree. The lines are held in the socket and
// leave in large sends, not one each; the end of data goes out with the rest
// of them, before the reply is awaited.
bool WriteMessage(CSmtpSocket& socket, const Delivery& mail) {
    const std::tm now = GetLocalTimeNow();
    socket.HoldWrites();
    const bool written = WriteHeader(socket, mail, now) && WriteBody(socket, mail, now);
    const bool ended = written && Sent(socket.SendEndOfData());
    return socket.FlushWrites() && ended;
}

// One send/reply pair of the dialogue. A failed send ends the dialogue at
// once: after it nothing is sent and no reply is awaited.
struct DialogueStep {
    int position;           // bar position set before the command goes out
    int positionAfterSend;  // bar position set once it is out
    bool (*write)(CSmtpSocket&, const Delivery&);
    const char* expectedCode;
    const char* failure;  // shown with the reply after it on any other code
};

constexpr std::size_t kFirstStepAfterHelo = 2;
constexpr DialogueStep kDialogue[] = {
    {kKeepPosition, kKeepPosition, nullptr, "220",
     "ERROR: SMTP サーバーから正常な応答が返ってきませんでした\r\n"},
    {2, kKeepPosition, [](CSmtpSocket& s, const Delivery& m) { return Sent(s.SendHelo(m.sender)); },
     "250", "ERROR: 送信に失敗しました(送信者エラー)\r\n"},
    {3, kKeepPosition,
     [](CSmtpSocket& s, const Delivery& m) { return Sent(s.SendMailFrom(m.sender)); }, "250",
     "ERROR: 送信に失敗しました(送信者エラー)\r\n"},
    {4, kKeepPosition,
     [](CSmtpSocket& s, const Delivery& m) { return Sent(s.SendRcptTo(m.recipient)); }, "250",
     "ERROR: 送信エラーが発生しました\r\n"},
    {5, kKeepPosition, [](CSmtpSocket& s, const Delivery&) { return Sent(s.SendData()); }, "354",
     "ERROR: 送信エラーが発生しました(データ)\r\n"},
    {6, 7, WriteMessage, "250", "ERROR: 送信エラーが発生しました(メッセージ)\r\n"},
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

int BoxExit(const std::string& message, int quiet) {
    if (!quiet) AfxMessageBox(message);
    return 0;
}

// A TLS server on the port of a STARTTLS one, or the other way round, waits
// for the other side to begin: the hint naming port and security that a
// time-out or a failed handshake then gets; empty when they agree.
std::string PortMismatchHint(const SmtpOptions& options) {
    const UINT port = EffectiveSmtpPort(options);
    char hint[256] = {};
    if (options.security == SmtpSecurity::StartTls && port == 465) {
        std::snprintf(hint, sizeof hint,
                      "ヒント: ポート %u は SSL/TLS 用です。暗号化「STARTTLS」では"
                      "ふつうポート 587 を使います\r\n",
                      port);
    } else if (options.security == SmtpSecurity::Tls && (port == 25 || port == 587)) {
        std::snprintf(hint, sizeof hint,
                      "ヒント: ポート %u は暗号化なしか STARTTLS 用です。暗号化「SSL/TLS」では"
                      "ふつうポート 465 を使います\r\n",
                      port);
    }
    return hint;
}

// The exits of an opening that did not reach MAIL FROM.
int OpeningExit(CSmtpSocket& socket, const OpeningResult& opening, const SmtpOptions& options,
                int quiet) {
    switch (opening.end) {
        case OpeningResult::End::SocketError: {
            const int error = WSAGetLastError();
            if (error != WSAETIMEDOUT) return SocketErrorExit(quiet);
            return BoxExit(CSmtpSocket::SocketErrorText(error) + PortMismatchHint(options), quiet);
        }
        case OpeningResult::End::Refused:
            BoxExit(opening.message, quiet);
            socket.SendQuit();  // its reply is not awaited
            return 0;
        case OpeningResult::End::Abandoned:
            return BoxExit(opening.message + PortMismatchHint(options), quiet);
        case OpeningResult::End::Ready:
            break;
    }
    return BoxExit(opening.message, quiet);
}

// The box for a login whose password was not found, naming what it is kept
// under: the user, the server and the port.
std::string NoPasswordMessage(const std::string& server, const SmtpOptions& options) {
    return "ERROR: ユーザー " + options.user + " のパスワード(サーバー " + server + "、ポート " +
           std::to_string(EffectiveSmtpPort(options)) +
           ")がキーリングにないため、送信を中止しました。"
           "メール送信の詳細設定でパスワードを入力してください\r\n";
}

// The plain dialogue reads each reply with one receive, as it always has; the
// extended one reads whole (multi-line) replies.
using ReplyReader = int (*)(CSmtpSocket&, std::string&);

int ReceiveOneReply(CSmtpSocket& socket, std::string& reply) {
    return socket.ReceiveReply(reply);
}

int ReceiveWholeReply(CSmtpSocket& socket, std::string& reply) {
    return socket.ReceiveFullReply(reply);
}

// The steps from first to the end, each reply read by the reader; 1 when the
// message was accepted.
int RunDialogue(CSmtpSocket& socket, std::size_t first, const Delivery& mail,
                IProgressBar& progress, int quiet, ReplyReader readReply) {
    std::string reply;
    for (std::size_t i = first; i < std::size(kDialogue); ++i) {
        const DialogueStep& step = kDialogue[i];
        SetPosition(progress, step.position);
        if (step.write && !step.write(socket, mail)) return SocketErrorExit(quiet);
        SetPosition(progress, step.positionAfterSend);
        if (readReply(socket, reply) == SOCKET_ERROR) return SocketErrorExit(quiet);
        if (!ReplyHasCode(reply, step.expectedCode)) {
            return ReplyErrorExit(socket, step, reply, quiet);
        }
    }
    progress.SetPos(kLastStage);
    socket.SendQuit();
    progress.SetPos(0);
    return 1;
}

}  // namespace

int SendLogMail(const std::string& server, const std::string& sender, const std::string& recipient,
                const std::string& subject, int quiet, IProgressBar& progress,
                const std::function<std::vector<std::string>()>& readResultLines,
                const SmtpOptions& options, const std::vector<std::string>& openingLines) {
    CSmtpSocket socket;
    progress.SetRange(0, kLastStage);
    progress.SetPos(1);
    const bool plain = IsPlainDialogue(options);
    // Nothing is sent at all for options that cannot be used as they are, a
    // password that would go in clear, or a login without a password.
    if (!options.refusal.empty()) return BoxExit(options.refusal, quiet);
    if (!plain && options.security == SmtpSecurity::None) {
        return BoxExit(kPasswordNeedsTlsMessage, quiet);
    }
    if (!options.user.empty() && options.password.empty()) {
        return BoxExit(NoPasswordMessage(server, options), quiet);
    }
    const UINT port = g_smtpPortForTesting != 0 ? g_smtpPortForTesting : EffectiveSmtpPort(options);
    if (!socket.ConnectServer(server, port, 0, SOCK_STREAM, nullptr)) {
        // A server that never answers the handshake is a time-out like any other wait's.
        if (WSAGetLastError() == WSAETIMEDOUT) return SocketErrorExit(quiet);
        return ConnectFailureExit(quiet);
    }
    const Delivery mail{sender, recipient, subject, readResultLines, openingLines};
    if (plain) return RunDialogue(socket, 0, mail, progress, quiet, ReceiveOneReply);
    progress.SetPos(2);
    const OpeningResult opening = OpenSecureSession(socket, server, sender, options);
    if (opening.end != OpeningResult::End::Ready) {
        return OpeningExit(socket, opening, options, quiet);
    }
    return RunDialogue(socket, kFirstStepAfterHelo, mail, progress, quiet, ReceiveWholeReply);
}

void SetSmtpPortForTesting(UINT port) {
    g_smtpPortForTesting = port;
}
