// The webhook targets in the monitor window: a host's change of state at a
// scheduled check reaches each target's sink in its own form, a target that
// fails shows on the status line (never in a box), and the check that
// follows runs while another target stalls. The window is cut off from the
// session bus: the URLs (and a JSON target's extra headers) are kept in this
// process.
#include <gmock/gmock.h>

#include <QJsonDocument>

#include <fstream>

#include "platform/http/HttpPost.h"
#include "platform/ui/Timers.h"
#include "settings/HookSettings.h"
#include "tests/alert/AlertTestSupport.h"
#include "tests/schedule/ScheduleTestSupport.h"
#include "tests/support/HookSink.h"

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr UINT_PTR kHookNoticeTimerId = 0x110002;

class HookWindowTest : public ScheduleWindowTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(sink.Ready()) << sink.Problem();
        ScheduleWindowTest::SetUp();
        SetAlertClockForTesting(&clock);
        clock.now = Utc("2001-03-05 00:07");
        net.Answers(kAnsweringHost);
    }
    void TearDown() override {
        for (const char* label : {"chat", "push", "broken", "stalled"}) {
            RemoveHookSecret(HookUrlKey(label));
            RemoveHookSecret(HookHeadersKey(label));
        }
        ScheduleWindowTest::TearDown();
        SetAlertClockForTesting(nullptr);
    }
    // Settings of two hosts (one silent) and the targets given, whose URLs go
    // to the store under their labels first.
    void StartWithTargets(const std::vector<std::pair<std::string, std::string>>& urls,
                          std::vector<std::string> keys) {
        for (const auto& [label, path] : urls) StoreHookSecret(HookUrlKey(label), sink.Url(path));
        keys.insert(keys.end(), {"COUNT=2", std::string("KELMAR1=") + kAnsweringHost,
                                 std::string("KELMAR2=") + kSilentHost});
        Start(keys);
    }
    // Lets the window's hook notices run until the status line holds text
    // with words, within a bound.
    std::string StatusOnceItSays(const std::string& words) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        std::string status;
        while (std::chrono::steady_clock::now() < deadline) {
            FireTimerForTesting(&dlg, kHookNoticeTimerId);
            ProcessEventsFor(20);
            status = dlg.m_staticStatus.GetWindowText();
            if (status.find(words) != std::string::npos) break;
        }
        return status;
    }

    const ScopedTimeZone zone{"UTC"};
    FakeAlertClock clock;
    HookSink sink;
};

bool LibcurlMapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("libcurl") != std::string::npos) return true;
    }
    return false;
}

// libcurl costs the start nothing: a window whose targets are off or have no
// URL never loads it, also when a host's state changes.
TEST_F(HookWindowTest, LibcurlIsNotLoadedWithoutATargetToPost) {
    if (HttpLibraryLoadedForTesting()) GTEST_SKIP() << "an earlier case of this process posted";
    StartWithTargets({}, {"HOOK1KIND=slack", "HOOK1LABEL=off", "HOOK1ON=0", "HOOK2KIND=json",
                          "HOOK2LABEL=no url"});
    EXPECT_EQ(dlg.m_staticStatus.GetWindowText(),
              "通知先「no url」の URL をキーリングから読めません");
    Tick();
    ProcessEventsFor(100);
    EXPECT_FALSE(LibcurlMapped());
    EXPECT_FALSE(HttpLibraryLoadedForTesting());
}

TEST_F(HookWindowTest, AChangeOfStateReachesEachTargetInItsForm) {
    const std::string ca = sink.CaFile();
    StartWithTargets({{"chat", "ok/slack"}, {"push", "ok/ntfy"}},
                     {"HOOK1KIND=slack", "HOOK1LABEL=chat", "HOOK1CAFILE=" + ca, "HOOK2KIND=ntfy",
                      "HOOK2LABEL=push", "HOOK2TOPIC=kelmar", "HOOK2CAFILE=" + ca,
                      "HOOK3KIND=discord", "HOOK3LABEL=off", "HOOK3ON=0"});
    Tick();
    ASSERT_TRUE(sink.WaitForRequests(2, 20s));
    for (const QJsonObject& r : sink.Requests()) {
        const QJsonObject body = QJsonDocument::fromJson(r["body"].toString().toUtf8()).object();
        const std::string shown = r["path"].toString() == "/ok/slack"
                                      ? body["text"].toString().toStdString()
                                      : body["title"].toString().toStdString();
        EXPECT_THAT(shown, HasSubstr("ホスト停止: 192.0.2.1"))
            << r["path"].toString().toStdString();
    }
    // Told once: the next check, with no change, sends nothing more.
    clock.now = Utc("2001-03-05 00:22");
    Tick();
    ProcessEventsFor(300);
    EXPECT_EQ(sink.Requests().size(), 2u);
    EXPECT_TRUE(boxes.boxes.empty());
}

// The JSON target's extra headers come from the store with its URL, and go
// out; neither shows anywhere.
TEST_F(HookWindowTest, AFailingTargetShowsOnTheStatusLineNotInABox) {
    StoreHookSecret(HookHeadersKey("broken"), "X-Api-Key: hk_XXsecretXX");
    StartWithTargets({{"broken", "400/XXsecretXX"}},
                     {"HOOK1KIND=json", "HOOK1LABEL=broken", "HOOK1CAFILE=" + sink.CaFile()});
    Tick();
    const std::string status = StatusOnceItSays("broken");
    EXPECT_EQ(status, "通知先「broken」に送れませんでした: HTTP 400");
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_THAT(ReadFileBytes(dir.File("KELMAR32.INI")), Not(HasSubstr("XXsecretXX")));
    ASSERT_FALSE(sink.Requests().empty());
    EXPECT_EQ(sink.Requests()[0]["headers"].toObject()["x-api-key"].toString(), "hk_XXsecretXX");
}

TEST_F(HookWindowTest, AStalledTargetHoldsUpNeitherTheNextCheckNorAnother) {
    const std::string ca = sink.CaFile();
    StartWithTargets({{"stalled", "stall"}, {"chat", "ok"}},
                     {"HOOK1KIND=slack", "HOOK1LABEL=stalled", "HOOK1CAFILE=" + ca,
                      "HOOK2KIND=slack", "HOOK2LABEL=chat", "HOOK2CAFILE=" + ca});
    Tick();
    net.Answers(kSilentHost);
    clock.now = Utc("2001-03-05 00:22");
    Tick();  // the recovery, while the first target's request still hangs
    // The working target got the outage and the recovery, in that order.
    ASSERT_TRUE(sink.WaitForRequests(3, 20s));
    std::vector<std::string> chat;
    for (const QJsonObject& r : sink.Requests()) {
        if (r["path"].toString() == "/ok")
            chat.push_back(QJsonDocument::fromJson(r["body"].toString().toUtf8())
                               .object()["text"]
                               .toString()
                               .toStdString());
    }
    ASSERT_EQ(chat.size(), 2u);
    EXPECT_THAT(chat[0], HasSubstr("ホスト停止"));
    EXPECT_THAT(chat[1], HasSubstr("ホスト復旧"));
    EXPECT_EQ(dlg.m_staticStatus.GetWindowText(), std::string(kFixedStamp));
}

}  // namespace
