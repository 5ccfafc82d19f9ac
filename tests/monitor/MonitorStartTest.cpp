// The monitor window's first start and the settings it loads.
#include <gtest/gtest.h>

#include "settings/SettingsFile.h"
#include "tests/uisupport/UiTestSupport.h"

namespace {

class MonitorStartTest : public testing::Test {
protected:
    void SetUp() override { ResetSettingsPathForTesting(); }
    void TearDown() override { dlg.DestroyForTesting(); }
    ScopedTempDir dir;
    MessageBoxRecorder boxes;
    TestMonitorDlg dlg;
};

TEST_F(MonitorStartTest, FirstStartWithoutFileShowsDefaultsAndWritesTimer) {
    dlg.CreateForTesting();
    EXPECT_TRUE(dlg.Hosts().empty());
    EXPECT_EQ(dlg.m_editMinutes.GetWindowText(), "15");
    EXPECT_EQ(dlg.m_editTo.GetWindowText(), "");
    EXPECT_EQ(dlg.m_checkEmail.GetCheck(), 0);
    EXPECT_EQ(dlg.m_checkSchedule.GetCheck(), 0);
    EXPECT_EQ(dlg.m_staticStatus.GetWindowText(), "Static");
    EXPECT_TRUE(dlg.Results().empty());
    EXPECT_EQ(ReadFileBytes(dir.File("KELMAR32.INI")), "[KELMAR32]\nTIMER=15\n");
    EXPECT_TRUE(dlg.m_btnPing.HasFocus());
    EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
