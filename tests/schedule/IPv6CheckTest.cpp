// An IPv6 host in the periodic check: its failure marks the run, its lines
// go out in the mail with the whole address however the window draws them,
// and the check observers hear of it with its family and RFC 5952 address.
#include <gmock/gmock.h>

#include <QImage>
#include <QPixmap>

#include "monitor/CheckObserver.h"
#include "platform/ui/qt/ListBoxWidget.h"
#include "tests/schedule/ScheduleTestSupport.h"

namespace {

// Wider than the results list's address column.
constexpr const char* kLongAddress = "2001:db8:1234:5678:9abc:def0:1234:5678";
constexpr const char* kLongAddressAsTyped = "2001:DB8:1234:5678:9ABC:DEF0:1234:5678";

class Outcomes : public ICheckObserver {
public:
    void OnProbe(CheckKind, const ProbeOutcome& outcome) override { probes.push_back(outcome); }
    void OnCheckEnded(CheckKind) override {}
    std::vector<ProbeOutcome> probes;
};

class IPv6CheckTest : public ScheduleWindowTest {
protected:
    void StartWith(const std::vector<std::string>& more) {
        std::vector<std::string> settings = {"COUNT=2", std::string("KELMAR1=") + kAnsweringHost,
                                             std::string("KELMAR2=") + kLongAddressAsTyped};
        settings.insert(settings.end(), more.begin(), more.end());
        net.Answers(kAnsweringHost);
        Start(settings);
        dlg.AddCheckObserver(&outcomes);
    }
    void TearDown() override {
        dlg.RemoveCheckObserver(&outcomes);
        ScheduleWindowTest::TearDown();
    }
    Outcomes outcomes;
};

// Administratively prohibited: each echo ends with its error line.
TEST_F(IPv6CheckTest, FailingIPv6HostIsMailedWithItsWholeAddress) {
    net.Responds(kLongAddress, {FakeReply().After(2).Change(fake::Icmp6Error(1, 1))});
    ScriptedSmtpServer server(AcceptingScript());
    smtpPort.Set(server.port());
    StartWith(kMailFields);
    Tick();

    const std::vector<std::string> lines = dlg.Results();
    EXPECT_THAT(lines, testing::Contains(std::string(kLongAddressAsTyped) + " [" + kLongAddress +
                                         "] : 32 bytes of data \t"));
    EXPECT_THAT(lines, testing::Contains("ERR recvfrom() [10013]\t"));
    // The window draws the lines (shortening nothing but what it paints).
    auto* list = dynamic_cast<ListBoxWidget*>(dlg.m_listResults.GetWidget());
    ASSERT_NE(list, nullptr);
    list->viewport()->grab();
    const std::string body = DecodedBody(MessageOnWire(server.Received()));
    for (const std::string& line : lines) EXPECT_NE(body.find(line), std::string::npos) << line;
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(IPv6CheckTest, ObserversHearTheFamilyAndTheAddress) {
    net.Answers(kLongAddress, 61, 4);
    StartWith({});
    Tick();
    ASSERT_EQ(outcomes.probes.size(), 2U);
    EXPECT_EQ(outcomes.probes[0].family, 4);
    const ProbeOutcome& v6 = outcomes.probes[1];
    EXPECT_EQ(v6.host, kLongAddressAsTyped);
    EXPECT_EQ(v6.address, kLongAddress);
    EXPECT_EQ(v6.family, 6);
    EXPECT_EQ(v6.received, 4);
    EXPECT_EQ(v6.hopLimit, 61);
    EXPECT_EQ(v6.rttMaxMs, 4);
    EXPECT_FALSE(v6.failed);
}

TEST_F(IPv6CheckTest, SilentIPv6HostFailsTheCheckLikeAnIPv4One) {
    StartWith({});
    Tick();
    ASSERT_EQ(outcomes.probes.size(), 2U);
    EXPECT_TRUE(outcomes.probes[1].failed);
    EXPECT_THAT(outcomes.probes[1].failureLine, testing::StartsWith("ERR TimeOut ["));
    EXPECT_THAT(dlg.m_staticStatus.GetWindowText(), testing::EndsWith(kErrorMarker));
}

}  // namespace
