// A month unattended: the schedule switch on with a one-minute interval, and
// 30 days of its timer's ticks (43,200 checks) delivered by the event loop
// through the window timer the switch made, over 50 hosts on the scripted
// socket layer, the clock advancing a minute per tick. Every 60th check one
// host is silent and the run mails its results; every other check passes and
// mails nothing. One SMTP server on loopback takes the whole month's mail and
// counts what arrives. Resident size and open descriptors stay flat after
// the first day.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QWidget>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/Clock.h"
#include "tests/schedule/ScheduleTestSupport.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/ProcessStats.h"

namespace {

#ifndef KELMAR_MONTH_DAYS
#define KELMAR_MONTH_DAYS 30
#endif
constexpr int kDays = KELMAR_MONTH_DAYS;
constexpr int kChecksPerDay = 24 * 60;
// KELMAR_MONTH_CHECKS shortens the run by hand; ctest runs the whole month.
const int kChecks =
    std::getenv("KELMAR_MONTH_CHECKS")
        ? static_cast<int>(std::strtol(std::getenv("KELMAR_MONTH_CHECKS"), nullptr, 10))
        : kDays * kChecksPerDay;
constexpr int kHosts = 50;
constexpr int kFailEvery = 60;
constexpr DWORD kMinuteMs = 60 * 1000;
// Resident size may grow this much from the end of the first day (when the
// allocator's arenas, Qt's caches and the mail path have all been used) to
// the end of the month. A leak of 64 bytes per check (41,760 checks after
// the first day: 3.3 MB) or of 3 kB per mail (696 mails) goes past it; the
// growth seen without a leak is a few kB.
constexpr long kResidentGrowthBoundKb = 2048;
#ifdef __SANITIZE_ADDRESS__
// AddressSanitizer holds freed memory in quarantine (up to 256 MB) and grows
// its shadow with it, so resident size tells nothing of leaks there; its
// leak check at exit finds them instead.
constexpr bool kResidentSizeShowsLeaks = false;
#else
constexpr bool kResidentSizeShowsLeaks = true;
#endif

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

// An SMTP server on 127.0.0.1 for the whole month: it takes any number of
// sessions one after another, answers every command as a willing server
// does, and counts each message that arrives whole (up to its end-of-data
// marker). A session lasts 20 s at most.
class MailCountingServer {
public:
    MailCountingServer() : m_listener(8) {
        m_thread = std::thread([this] { Run(); });
    }
    ~MailCountingServer() {
        m_stop = true;
        m_thread.join();
    }
    MailCountingServer(const MailCountingServer&) = delete;
    MailCountingServer& operator=(const MailCountingServer&) = delete;

    unsigned port() const { return m_listener.port(); }
    int Mails() const { return m_mails; }
    // The client is done once it has read the reply to QUIT, a moment before
    // this thread closes its end: a count of open descriptors waits for that
    // (10 s at most) so as not to count a session on its way out.
    bool WaitForSessionsClosed() const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_closed != m_accepted) {
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    std::string LastMessage() const {
        const std::lock_guard lock(m_mutex);
        return m_lastMessage;
    }

private:
    void Run() {
        while (!m_stop) {
            pollfd p{m_listener.fd(), POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            const int conn = accept4(m_listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
            if (conn < 0) continue;
            ++m_accepted;
            Serve(conn);
            close(conn);
            ++m_closed;
        }
    }

    static void Say(int conn, const std::string& reply) {
        send(conn, reply.data(), reply.size(), MSG_NOSIGNAL);
    }

    // Answers the session's commands until QUIT, the client's close or the
    // session's limit.
    void Serve(int conn) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::string received;
        std::size_t dataStart = std::string::npos;  // of the message being received
        Say(conn, "220 mx ready\r\n");
        while (!m_stop && std::chrono::steady_clock::now() < end) {
            pollfd p{conn, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            char chunk[65536];
            const ssize_t n = recv(conn, chunk, sizeof chunk, 0);
            if (n <= 0) return;
            received.append(chunk, static_cast<std::size_t>(n));
            if (!Answer(conn, received, dataStart)) return;
        }
    }

    // Answers every whole command line or message in received, consuming
    // them; false after QUIT.
    bool Answer(int conn, std::string& received, std::size_t& dataStart) {
        for (;;) {
            if (dataStart != std::string::npos) {
                const std::size_t marker = received.find("\r\n.\r\n");
                if (marker == std::string::npos) return true;
                {
                    const std::lock_guard lock(m_mutex);
                    m_lastMessage = received.substr(0, marker + 2);
                }
                ++m_mails;
                received.erase(0, marker + 5);
                dataStart = std::string::npos;
                Say(conn, "250 queued\r\n");
                continue;
            }
            const std::size_t eol = received.find("\r\n");
            if (eol == std::string::npos) return true;
            std::string verb = received.substr(0, std::min<std::size_t>(4, eol));
            for (char& c : verb) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            received.erase(0, eol + 2);
            if (verb == "QUIT") {
                Say(conn, "221 bye\r\n");
                return false;
            }
            if (verb == "DATA") {
                dataStart = 0;
                // The marker's CRLF may be the one that ended the DATA line.
                received.insert(0, "\r\n");
                Say(conn, "354 go ahead\r\n");
                continue;
            }
            Say(conn, "250 ok\r\n");
        }
    }

    LoopbackPort m_listener;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_mails{0};
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_closed{0};
    mutable std::mutex m_mutex;
    std::string m_lastMessage;
};

using MonthUnattendedTest = ScheduleWindowTest;

TEST_F(MonthUnattendedTest, ThirtyDaysOfOneMinuteChecks) {
    MailCountingServer server;
    smtpPort.Set(server.port());
    const DWORD start = net.Now();
    localTime.Set([&] { return ScheduleClockTime(static_cast<int>((net.Now() - start) / 1000)); });
    for (int i = 0; i < kHosts; ++i) net.Answers(HostAddress(i));
    Start(MonthSettings());
    // Unseen, the window paints nothing: a month of repaints would take hours
    // and is not what this test is about.
    dlg.GetWidget()->hide();
    SwitchScheduleOn("1");
    UINT periodMs = 0;
    ASSERT_TRUE(HasScheduleTimer(&periodMs));
    ASSERT_EQ(periodMs, kMinuteMs);
    const std::string silent = HostAddress(kHosts - 1);

    const int warmUp = kChecks > kChecksPerDay ? kChecksPerDay : kChecks / 2;
    long residentAfterWarmUp = 0;
    int descriptorsAfterWarmUp = 0;
    std::string descriptorTargetsAfterWarmUp;
    int failingRuns = 0;
    int checksSeen = 0;
    std::string stamp = dlg.m_staticStatus.GetWindowText();
    for (int check = 0; check < kChecks; ++check) {
        const bool fails = check % kFailEvery == kFailEvery - 1;
        if (fails) {
            net.Silent(silent);
            ++failingRuns;
        }
        // The minute is up: the timer's tick falls due and the event loop
        // delivers it, with whatever the check posts (repaints, signals).
        FireTimerForTesting(&dlg, kScheduleTimerId);
        ASSERT_TRUE(DeliverPostedEvents()) << "check " << check;
        // Each check ends with a new stamp, a minute on from the last.
        const std::string now = dlg.m_staticStatus.GetWindowText();
        if (now != stamp) ++checksSeen;
        stamp = now;
        ASSERT_TRUE(boxes.boxes.empty()) << "check " << check << ": " << boxes.Texts().front();
        ASSERT_EQ(server.Mails(), failingRuns) << "check " << check;
        if (fails) net.Answers(silent);
        net.ForgetHistory();
        net.Advance(kMinuteMs);
        if (check + 1 == warmUp) {
            ASSERT_TRUE(server.WaitForSessionsClosed());
            residentAfterWarmUp = ResidentKb();
            descriptorsAfterWarmUp = OpenDescriptors();
            descriptorTargetsAfterWarmUp = OpenDescriptorTargets();
        }
    }
    ASSERT_TRUE(server.WaitForSessionsClosed());
    const long residentAtEnd = ResidentKb();
    const int descriptorsAtEnd = OpenDescriptors();
    std::cout << "month: " << kChecks << " checks, " << server.Mails() << " mails; resident "
              << residentAfterWarmUp << " kB after the first day -> " << residentAtEnd
              << " kB; descriptors " << descriptorsAfterWarmUp << " -> " << descriptorsAtEnd
              << std::endl;
    RecordProperty("resident_after_warm_up_kb", std::to_string(residentAfterWarmUp));
    RecordProperty("resident_end_kb", std::to_string(residentAtEnd));

    EXPECT_EQ(checksSeen, kChecks);
    EXPECT_EQ(failingRuns, kChecks / kFailEvery);
    EXPECT_EQ(server.Mails(), failingRuns);
    EXPECT_NE(server.LastMessage().find(silent), std::string::npos);
    ASSERT_GT(residentAfterWarmUp, 0);
    ASSERT_GT(descriptorsAfterWarmUp, 0);
    EXPECT_EQ(descriptorsAtEnd, descriptorsAfterWarmUp)
        << "after the first day:\n"
        << descriptorTargetsAfterWarmUp << "at the end:\n"
        << OpenDescriptorTargets();
    if (kResidentSizeShowsLeaks) {
        EXPECT_LE(residentAtEnd - residentAfterWarmUp, kResidentGrowthBoundKb);
    }
    // The last check is a failing one: its stamp carries the marker.
    EXPECT_NE(stamp.find(kErrorMarker), std::string::npos);
}

}  // namespace
