// The monitor window with IPv6 hosts: an IPv6 address wider than the results
// list's address column is shortened in its middle and shown whole in a tip
// over that column, while the columns stay where they are and IPv4 lines are
// drawn as ever; and the setting PREFERIPV6, read at start and never written.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QToolTip>

#include "monitor/ResultHeader.h"
#include "platform/base/Resolve.h"
#include "platform/ui/qt/HeaderWidget.h"
#include "platform/ui/qt/ListBoxWidget.h"
#include "settings/SettingsFile.h"
#include "tests/uisupport/InkColumns.h"
#include "tests/uisupport/UiTestSupport.h"

namespace {

const std::string kLong = "2001:db8:1234:5678:9abc:def0:1234:5678";

class ResultsIPv6DrawTest : public testing::Test {
protected:
    void SetUp() override {
        ResetSettingsPathForTesting();
        dlg.CreateForTesting();
        ASSERT_NE(dlg.GetWidget(), nullptr);
        list = dynamic_cast<ListBoxWidget*>(dlg.m_listResults.GetWidget());
        ASSERT_NE(list, nullptr);
    }
    void TearDown() override {
        QToolTip::hideText();
        dlg.DestroyForTesting();
    }

    QImage Render() const {
        return list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    int ColumnStart(int k) const {
        int x = 0;
        for (int i = 0; i < k; ++i) x += g_wndResultHeader.GetItemWidth(i);
        return x;
    }
    int Top(int item) const { return list->ItemRect(item).top(); }
    int Bottom(int item) const { return list->ItemRect(item).bottom() + 1; }

    // The tip the list holds for a rest of the pointer at x on the item;
    // empty for none.
    std::string TipAt(int item, int x) const {
        return list->TipAt(QPoint(x, list->ItemRect(item).center().y())).toStdString();
    }

    // What the tip window shows once the pointer rests there.
    std::string TipShownAt(int item, int x) {
        const QPoint at(x, list->ItemRect(item).center().y());
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
        return QToolTip::text().toStdString();
    }

    void DragAddressDivider(int by) {
        auto* header = dynamic_cast<HeaderWidget*>(g_wndResultHeader.GetWidget());
        ASSERT_NE(header, nullptr);
        const int divider = g_wndResultHeader.GetItemWidth(0);
        const int y = header->height() / 2;
        QTest::mousePress(header, Qt::LeftButton, Qt::NoModifier, QPoint(divider, y));
        QTest::mouseMove(header, QPoint(divider + by / 2, y));
        QTest::mouseMove(header, QPoint(divider + by, y));
        QTest::mouseRelease(header, Qt::LeftButton, Qt::NoModifier, QPoint(divider + by, y));
    }

    ScopedTempDir dir;
    MessageBoxRecorder boxes;
    TestMonitorDlg dlg;
    ListBoxWidget* list = nullptr;
};

TEST_F(ResultsIPv6DrawTest, WideAddressIsShortenedWithinItsColumnAndTippedWhole) {
    const QFontMetrics fm(list->font());
    ASSERT_GT(5 + fm.horizontalAdvance(QString::fromStdString(kLong)),
              g_wndResultHeader.GetItemWidth(0));
    dlg.m_listResults.AddString(kLong + "\t32\t1ms\t64\t");
    dlg.m_listResults.AddString("192.0.2.1\t32\t1ms\t64\t");
    const QImage image = Render();
    // The shortened address uses its column and stops short of the next one.
    const int last = LastInkColumn(image, Top(0), Bottom(0), 0, ColumnStart(1));
    EXPECT_LT(last, ColumnStart(1) - 1);
    EXPECT_GT(last, ColumnStart(1) - 5 - fm.horizontalAdvance("…88"));
    // The later fields stand where the IPv4 line's do.
    for (int k = 1; k < 4; ++k) {
        EXPECT_EQ(FirstInkColumn(image, Top(0), Bottom(0), ColumnStart(k), ColumnStart(k + 1)),
                  FirstInkColumn(image, Top(1), Bottom(1), ColumnStart(k), ColumnStart(k + 1)))
            << k;
    }
    EXPECT_EQ(TipAt(0, ColumnStart(0) + 10), kLong);
    EXPECT_EQ(TipShownAt(0, ColumnStart(0) + 10), kLong);
    EXPECT_EQ(TipAt(0, ColumnStart(1) + 10), "") << "over the Byte column";
    EXPECT_EQ(TipAt(1, ColumnStart(0) + 10), "") << "an IPv4 line";
    // The list keeps the whole line: the mail reads it from there.
    EXPECT_EQ(dlg.Results().front(), kLong + "\t32\t1ms\t64\t");
}

TEST_F(ResultsIPv6DrawTest, AddressThatFitsIsDrawnWholeWithoutATip) {
    dlg.m_listResults.AddString("::1\t32\t1ms\t64\t");
    dlg.m_listResults.AddString("2001:db8::1\t32\t1ms\t64\t");
    Render();
    EXPECT_EQ(TipAt(0, 10), "");
    EXPECT_EQ(TipAt(1, 10), "");
}

TEST_F(ResultsIPv6DrawTest, BannerRunsOnAcrossTheColumnsUnshortened) {
    dlg.m_listResults.AddString(kLong + " [" + kLong + "] : 32 bytes of data \t");
    const QImage image = Render();
    EXPECT_GT(LastInkColumn(image, Top(0), Bottom(0), 0, image.width()), ColumnStart(3));
    EXPECT_EQ(TipAt(0, 10), "");
}

TEST_F(ResultsIPv6DrawTest, ColumnWideEnoughShowsTheWholeAddressAndDropsTheTip) {
    dlg.m_listResults.AddString(kLong + "\t32\t1ms\t64\t");
    Render();
    ASSERT_EQ(TipAt(0, 10), kLong);
    const QFontMetrics fm(list->font());
    DragAddressDivider(fm.horizontalAdvance(QString::fromStdString(kLong)));
    Render();
    EXPECT_EQ(TipAt(0, 10), "");
}

TEST_F(ResultsIPv6DrawTest, EmptyingTheListDropsTheTips) {
    dlg.m_listResults.AddString(kLong + "\t32\t1ms\t64\t");
    Render();
    dlg.m_listResults.ResetContent();
    dlg.m_listResults.AddString("192.0.2.1\t32\t1ms\t64\t");
    EXPECT_EQ(TipAt(0, 10), "");
}

class PreferIPv6SettingTest : public testing::Test {
protected:
    void SetUp() override { ResetSettingsPathForTesting(); }
    void TearDown() override {
        dlg.DestroyForTesting();
        SetPreferIPv6(false);
    }
    ScopedTempDir dir;
    MessageBoxRecorder boxes;
    TestMonitorDlg dlg;
};

TEST_F(PreferIPv6SettingTest, OnlyOneTurnsItOnAndTheKeyIsNeverWritten) {
    const struct {
        const char* line;
        bool prefer;
    } cases[] = {{"PREFERIPV6=1\r\n", true},
                 {"PREFERIPV6=0\r\n", false},
                 {"PREFERIPV6=yes\r\n", false},
                 {"", false}};
    for (const auto& c : cases) {
        SetPreferIPv6(!c.prefer);
        const std::string ini = std::string("[KELMAR32]\r\nTIMER=15\r\n") + c.line;
        WriteFileBytes(dir.File("KELMAR32.INI"), ini);
        dlg.CreateForTesting();
        EXPECT_EQ(PreferIPv6(), c.prefer) << c.line;
        EXPECT_EQ(ReadFileBytes(dir.File("KELMAR32.INI")), ini) << c.line;
        dlg.DestroyForTesting();
        ResetSettingsPathForTesting();
    }
}

}  // namespace
