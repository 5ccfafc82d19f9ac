// A month unattended: the periodic check through 30 days of one-minute ticks
// (43,200 checks) over 50 hosts on the scripted socket layer, the clock
// advancing a minute per tick. Every 60th check one host is silent and the
// run mails its results to a scripted server; every other check passes, and
// a mail then would fail to connect and show a box. Resident size and open
// descriptors are printed at the start and the end.
#include <QWidget>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "mail/SendLogMail.h"
#include "platform/base/Clock.h"
#include "tests/schedule/ScheduleTestSupport.h"
#include "tests/support/ProcessStats.h"

namespace {

#ifndef KELMAR_MONTH_DAYS
#define KELMAR_MONTH_DAYS 30
#endif
constexpr int kDays = KELMAR_MONTH_DAYS;
// KELMAR_MONTH_CHECKS shortens the run by hand; ctest runs the whole month.
const int kChecks = std::getenv("KELMAR_MONTH_CHECKS")
                        ? std::atoi(std::getenv("KELMAR_MONTH_CHECKS"))
                        : kDays * 24 * 60;
constexpr int kHosts = 50;
constexpr int kFailEvery = 60;
constexpr DWORD kMinuteMs = 60 * 1000;

std::string HostAddress(int number) {
    return "127.0." + std::to_string(1 + number / 200) + "." + std::to_string(1 + number % 200);
}

std::vector<std::string> MonthSettings() {
    std::vector<std::string> lines = {
        "COUNT=" + std::to_string(kHosts), "EMAILSW=1",      "TO=kanri@example.jp",
        "FROM=kelmar@example.jp",          "SMTP=127.0.0.1", "SUBJECT=障害通知"};
    for (int i = 0; i < kHosts; ++i) {
        lines.push_back("KELMAR" + std::to_string(i + 1) + "=" + HostAddress(i));
    }
    return lines;
}

using MonthUnattendedTest = ScheduleWindowTest;

TEST_F(MonthUnattendedTest, ThirtyDaysOfOneMinuteChecks) {
    const DWORD start = net.Now();
    localTime.Set([&] { return ScheduleClockTime(static_cast<int>((net.Now() - start) / 1000)); });
    for (int i = 0; i < kHosts; ++i) net.Answers(HostAddress(i));
    Start(MonthSettings());
    // Unseen, the window paints nothing: a month of repaints would take hours
    // and is not what this test is about.
    dlg.GetWidget()->hide();
    const std::string silent = HostAddress(kHosts - 1);
    const unsigned closedPort = ClosedLoopbackPort();

    long residentAtStart = 0;
    int descriptorsAtStart = 0;
    int failingRuns = 0;
    int mailsDelivered = 0;
    for (int check = 0; check < kChecks; ++check) {
        const bool fails = check % kFailEvery == kFailEvery - 1;
        if (fails) {
            net.Silent(silent);
            ScriptedSmtpServer server(AcceptingScript());
            smtpPort.Set(server.port());
            Tick();
            const std::string received = server.Received();
            ++failingRuns;
            if (!MessageOnWire(received).empty() &&
                received.find("QUIT\r\n") != std::string::npos) {
                ++mailsDelivered;
            }
            smtpPort.Set(closedPort);
            net.Answers(silent);
        } else {
            Tick();
        }
        // The event loop runs between two ticks, as it does in the program:
        // what the check posted (repaints, signals) is handled.
        ProcessEventsFor(0);
        net.ForgetHistory();
        net.Advance(kMinuteMs);
        if (check == 0) {  // after the first check, once everything is in place
            residentAtStart = ResidentKb();
            descriptorsAtStart = OpenDescriptors();
        }
        ASSERT_TRUE(boxes.boxes.empty()) << "check " << check << ": " << boxes.Texts().front();
    }
    const long residentAtEnd = ResidentKb();
    const int descriptorsAtEnd = OpenDescriptors();
    std::cout << "month: " << kChecks << " checks, " << failingRuns << " failing runs, "
              << mailsDelivered << " mails; resident " << residentAtStart << " kB -> "
              << residentAtEnd << " kB; descriptors " << descriptorsAtStart << " -> "
              << descriptorsAtEnd << std::endl;
    RecordProperty("resident_start_kb", std::to_string(residentAtStart));
    RecordProperty("resident_end_kb", std::to_string(residentAtEnd));

    EXPECT_EQ(failingRuns, kChecks / kFailEvery);
    EXPECT_EQ(mailsDelivered, failingRuns);
    EXPECT_EQ(descriptorsAtEnd, descriptorsAtStart);
    // The last check is a failing one: its stamp carries the marker.
    EXPECT_NE(dlg.m_staticStatus.GetWindowText().find(kErrorMarker), std::string::npos);
}

}  // namespace
