// The monitor window on a fixed clock and the scripted socket layer, with
// its settings file written beforehand, and readers of a mail as it went
// over the wire to the scripted SMTP server.
#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "mail/SendLogMail.h"
#include "platform/base/Clock.h"
#include "schedule/ScheduleRules.h"
#include "tests/mail/ScriptedSmtpServer.h"
#include "tests/support/FakeSocketLayer.h"
#include "tests/support/ScopedSeam.h"
#include "tests/uisupport/UiTestSupport.h"

// Host texts for the scripted socket layer (never a real socket).
inline constexpr const char* kSilentHost = "192.0.2.1";
inline constexpr const char* kAnsweringHost = "192.0.2.2";

// The answering host first, the one that fails (until a test lets it answer) second.
inline const std::vector<std::string> kTwoHosts = {
    "COUNT=2", std::string("KELMAR1=") + kAnsweringHost, std::string("KELMAR2=") + kSilentHost};

// The local time every check reads: 5 March 2001, 09:07:02.
std::tm ScheduleClockTime(int secondsLater = 0);
inline constexpr const char* kFixedStamp = "自動PING:2001/03/05 09:07:02";

// A settings file in CP932 from UTF-8 "KEY=value" lines.
std::string SettingsFile(const std::vector<std::string>& lines);
// The settings lines with more after them.
std::vector<std::string> With(std::vector<std::string> settings,
                              const std::vector<std::string>& more);
// Mail to the scripted server's address, switched on.
inline const std::vector<std::string> kMailFields = {"TO=kanri@example.jp",
                                                     "FROM=kelmar@example.jp", "SMTP=127.0.0.1",
                                                     "SUBJECT=障害通知", "EMAILSW=1"};

// A loopback port nobody listens on: a delivery there fails to connect.
unsigned ClosedLoopbackPort();

// A server that accepts one mail, and one that answers RCPT TO with reply.
std::vector<ServerAction> AcceptingScript();
std::vector<ServerAction> ScriptRejectingRcpt(const std::string& reply);

// The message as the client wrote it after DATA, up to the end-of-data marker;
// empty when no message was written.
std::string MessageOnWire(const std::string& received);
// The Subject header's encoded words decoded, in UTF-8.
std::string DecodedSubject(const std::string& message);
// The body after the header's empty line, quoted-printable decoded, in UTF-8.
std::string DecodedBody(const std::string& message);

// The scripted socket layer with a hook that runs whenever a probe waits for
// an answer: the place to make ticks fall due in the middle of a ping run.
class HookedSocketLayer : public FakeSocketLayer {
public:
    std::function<void()> onWait;
    int WaitReadable(SOCKET s, int timeoutMs) override;
};

// Records each text a control paints, in order; repaints of an unchanged
// text count once.
class PaintedTextRecorder : public QObject {
public:
    explicit PaintedTextRecorder(CWnd& control);
    ~PaintedTextRecorder() override;
    std::vector<std::string> texts;
    std::vector<std::string> Last(std::size_t count) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CWnd& m_control;
};

class ScheduleWindowTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the settings file, then creates the window over it.
    void Start(const std::vector<std::string>& settings);
    // One tick of the schedule timer, through its callback.
    void Tick();
    // Turns the schedule switch on with the interval text, by clicks.
    void SwitchScheduleOn(const std::string& minutes);
    bool HasScheduleTimer(UINT* periodMs = nullptr);
    std::string StoredSetting(const std::string& key);

    ScopedSeam<std::function<std::tm()>> localTime{SetLocalTimeForTesting,
                                                   [] { return ScheduleClockTime(); }};
    // Deliveries fail to connect unless a test names its server.
    ScopedSeam<UINT> smtpPort{SetSmtpPortForTesting, ClosedLoopbackPort()};
    ScopedTempDir dir;
    HookedSocketLayer net;
    MessageBoxRecorder boxes;
    TestMonitorDlg dlg;
};
