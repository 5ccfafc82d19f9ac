/*
 * Helpers shared by the schedule window tests. They write a KELMAR32.INI, converted to CP932, from
 * UTF-8 lines; they drive the dialog by starting it, ticking it through its timer procedure and
 * switching the schedule on; and they script an SMTP server's replies. What the server received is
 * read back: MessageOnWire cuts out the DATA section, DecodedSubject joins the Shift_JIS Q-encoded
 * words of the Subject header, DecodedBody undoes the "=XX" escapes of the body, and both end in
 * UTF-8 for comparison. PaintedTextRecorder keeps each text a control shows when it paints. SetUp
 * resets the settings path, and a test then calls Start, which writes the file before it creates
 * the dialog that reads it.
 */
#include "tests/schedule/ScheduleTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QEvent>
#include <QWidget>

#include "mail/SendLogMail.h"
#include "platform/base/Clock.h"
#include "platform/text/Cp932.h"
#include "settings/SettingsFile.h"
#include "tests/support/LocalTime.h"

namespace {

// Gives -1 for any character that is not a hex digit, in either case.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool IsHexPair(const std::string& text, std::size_t at) {
    // The test at + 1 < size makes sure both characters exist before they are read.
    return at + 1 < text.size() && HexValue(text[at]) >= 0 && HexValue(text[at + 1]) >= 0;
}

// "=XX" becomes its byte; in the Q encoding also "_" becomes a blank; "=" at
// a line's end is a soft break.
std::string DecodeEscapes(const std::string& text, bool underscoreIsBlank) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A soft break "=\r\n" adds nothing: i skips two characters here and the loop's ++i skips
        // the third.
        if (text.compare(i, 3, "=\r\n") == 0) {
            i += 2;
        } else if (text[i] == '=' && IsHexPair(text, i + 1)) {
            // For example "=41" gives 4 × 16 + 1 = 65, 'A'. An '=' without two hex digits after it
            // is kept as it stands.
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += underscoreIsBlank && text[i] == '_' ? ' ' : text[i];
        }
    }
    return out;
}

// The header field's line and its folded continuation lines, joined.
std::string HeaderField(const std::string& message, const std::string& name) {
    // The header runs up to the first blank line, or over the whole message when there is none.
    // The added "\r\n" lets the loop find the last line.
    const std::string header = message.substr(0, message.find("\r\n\r\n")) + "\r\n";
    std::string field;
    bool inField = false;
    std::size_t end = 0;
    for (std::size_t start = 0; (end = header.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
        const std::string line = header.substr(start, end - start);
        // A line that starts with a blank or a tab continues the field above it; the joined text
        // keeps no CRLF between the lines.
        const bool continuation = !line.empty() && (line[0] == ' ' || line[0] == '\t');
        // The name is matched case-sensitively, as a prefix that must be followed directly by ':'.
        if (!continuation) inField = line.starts_with(name + ":");
        if (inField) field += line;
    }
    return field;
}

}  // namespace

// 2001/03/05 09:07:02 plus the given seconds, the time the stamps in these tests are built from.
std::tm ScheduleClockTime(int secondsLater) {
    return LocalTime(2001, 3, 5, 9, 7, 2 + secondsLater);
}

std::string SettingsFile(const std::vector<std::string>& lines) {
    std::string text = "[KELMAR32]\n";
    for (const std::string& line : lines) text += line + "\n";
    // Converted because the lines hold Japanese text, such as the subject, and the file is kept in
    // CP932.
    return Utf8ToCp932(text);
}

// Takes the first list by value and appends the second to that copy.
std::vector<std::string> With(std::vector<std::string> settings,
                              const std::vector<std::string>& more) {
    settings.insert(settings.end(), more.begin(), more.end());
    return settings;
}

unsigned ClosedLoopbackPort() {
    // sa is zero-initialised, so binding to port 0 lets the system pick a free loopback port. Once
    // the socket is closed that port has no listener. Any failure gives 0.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    unsigned port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0) {
        port = ntohs(sa.sin_port);
    }
    if (fd >= 0) close(fd);
    return port;
}

// Greets, then answers four command lines: 250 each to the first three, 354 to the fourth. It then
// reads the message data and answers "250 queued".
std::vector<ServerAction> AcceptingScript() {
    return {Say("220 mx ready\r\n"), AwaitLine(), Say("250 mx\r\n"),    AwaitLine(),
            Say("250 ok\r\n"),       AwaitLine(), Say("250 ok\r\n"),    AwaitLine(),
            Say("354 go ahead\r\n"), AwaitData(), Say("250 queued\r\n")};
}

// Greets and answers the first two lines. The third, the recipient in the order AcceptingScript
// follows, gets the given reply, and the script ends there.
std::vector<ServerAction> ScriptRejectingRcpt(const std::string& reply) {
    return {Say("220 mx ready\r\n"), AwaitLine(), Say("250 mx\r\n"), AwaitLine(),
            Say("250 ok\r\n"),       AwaitLine(), Say(reply)};
}

std::string MessageOnWire(const std::string& received) {
    // Empty when no DATA command was sent.
    const std::size_t data = received.find("DATA\r\n");
    if (data == std::string::npos) return "";
    // 6 is the length of "DATA\r\n". Without the terminating "\r\n.\r\n", the text runs to the end
    // of what was received.
    const std::size_t start = data + 6;
    const std::size_t end = received.find("\r\n.\r\n", start);
    return received.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string DecodedSubject(const std::string& message) {
    const std::string field = HeaderField(message, "Subject");
    const std::string open = "=?Shift_JIS?Q?";
    std::string cp932;
    // Every encoded word between "=?Shift_JIS?Q?" and "?=" is decoded with '_' read as a blank and
    // appended; text between the words is dropped. An unclosed word ends the loop.
    for (std::size_t at = field.find(open); at != std::string::npos; at = field.find(open, at)) {
        at += open.size();
        const std::size_t close = field.find("?=", at);
        if (close == std::string::npos) break;
        cp932 += DecodeEscapes(field.substr(at, close - at), true);
        at = close + 2;
    }
    return Cp932ToUtf8(cp932);
}

std::string DecodedBody(const std::string& message) {
    const std::size_t blank = message.find("\r\n\r\n");
    if (blank == std::string::npos) return "";
    // The body starts after the first blank line and is decoded with '_' kept as it is.
    return Cp932ToUtf8(DecodeEscapes(message.substr(blank + 4), false));
}

int HookedSocketLayer::WaitReadable(SOCKET s, int timeoutMs) {
    // Runs before every wait, so a test can fire timers while a ping run holds the thread.
    if (onWait) onWait();
    return FakeSocketLayer::WaitReadable(s, timeoutMs);
}

PaintedTextRecorder::PaintedTextRecorder(CWnd& control) : m_control(control) {
    m_control.GetWidget()->installEventFilter(this);
    // A window paints nothing before it is exposed; let that happen first.
    ProcessEventsFor(20);
    // Paints from the first exposure are dropped, so only paints after construction count.
    texts.clear();
}

std::vector<std::string> PaintedTextRecorder::Last(std::size_t count) const {
    // Returns the whole list when it holds fewer than count texts.
    const std::size_t from = texts.size() > count ? texts.size() - count : 0;
    return {texts.begin() + static_cast<std::ptrdiff_t>(from), texts.end()};
}

PaintedTextRecorder::~PaintedTextRecorder() {
    // The widget is checked before use because the control may no longer have one.
    if (QWidget* widget = m_control.GetWidget()) widget->removeEventFilter(this);
}

bool PaintedTextRecorder::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Paint) return QObject::eventFilter(watched, event);
    const std::string text = m_control.GetWindowText();
    // A text is added only when it differs from the last one kept, so repeated paints of one text
    // count once. Returning false lets the paint go on.
    if (texts.empty() || texts.back() != text) texts.push_back(text);
    return false;
}

void ScheduleWindowTest::SetUp() {
    // Resets the settings path before Start writes KELMAR32.INI.
    ResetSettingsPathForTesting();
}

void ScheduleWindowTest::TearDown() {
    dlg.DestroyForTesting();
}

void ScheduleWindowTest::Start(const std::vector<std::string>& settings) {
    WriteFileBytes(dir.File("KELMAR32.INI"), SettingsFile(settings));
    dlg.CreateForTesting();
}

void ScheduleWindowTest::Tick() {
    // Calls the timer procedure directly, so a tick runs whether or not the schedule timer is set.
    CMonitorDlg::TimerProc(&dlg, WM_TIMER, kScheduleTimerId, 0);
}

void ScheduleWindowTest::SwitchScheduleOn(const std::string& minutes) {
    dlg.m_editMinutes.SetWindowText(minutes);
    ClickButton(dlg.m_checkSchedule);
}

bool ScheduleWindowTest::HasScheduleTimer(UINT* periodMs) {
    return FindTimerForTesting(&dlg, kScheduleTimerId, periodMs);
}

std::string ScheduleWindowTest::StoredSetting(const std::string& key) {
    // "(none)" is what comes back when the key cannot be read, which tests compare against.
    return ReadSetting(key, "(none)");
}
