// The sweep on real sockets over the test hosts: 127.1.5.240 to .254, of
// which exactly three answer; as root on a raw socket, as nobody on the ICMP
// datagram socket.
#include <gtest/gtest.h>

#include "settings/SettingsFile.h"
#include "tests/address/SweepTestSupport.h"
#include "tests/net/TestHosts.h"
#include "tests/uisupport/UiTestSupport.h"

namespace {

class RealSweepTest : public testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_TEST_HOSTS();
        ResetSettingsPathForTesting();
        dlg.CreateForTesting();
    }
    void TearDown() override { dlg.DestroyForTesting(); }

    ScopedTempDir dir;
    MessageBoxRecorder boxes;
    TestAddressDlg dlg;
};

TEST_F(RealSweepTest, ListsExactlyTheAnsweringTestHosts) {
    dlg.m_ipRange.SetAddress(MAKEIPADDRESS(127, 1, 5, 240));
    ClickButton(dlg.m_btnSearch);
    EXPECT_EQ(dlg.Found(), (std::vector<std::string>(std::begin(testhosts::kRangeAnswering),
                                                     std::end(testhosts::kRangeAnswering))))
        << "as " << testhosts::User();
    EXPECT_EQ(dlg.m_staticStatus.GetWindowText(), "127.1.5.254");
    EXPECT_EQ(dlg.m_progress.GetPos(), 0);
    EXPECT_TRUE(dlg.IsIdle());
    EXPECT_TRUE(boxes.boxes.empty());
}

// A stop clicked before the first probe: that address alone is probed.
TEST_F(RealSweepTest, StopEndsTheSweepWithinTheNextProbe) {
    dlg.m_ipRange.SetAddress(MAKEIPADDRESS(127, 1, 5, 240));
    PostClick(dlg.m_btnStop);
    ClickButton(dlg.m_btnSearch);
    EXPECT_EQ(dlg.m_staticStatus.GetWindowText(), "127.1.5.240");
    EXPECT_TRUE(dlg.Found().empty());
    EXPECT_TRUE(dlg.IsIdle());
}

}  // namespace
