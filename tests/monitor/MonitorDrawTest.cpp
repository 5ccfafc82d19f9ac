// The results list drawn offscreen: each tab-ended field begins 5 pixels
// right of its header column's left edge, lines are white or light red when
// selected, a later field's fill cuts an earlier one off, and dragging a
// divider of the header moves the later fields of every line.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTest>

#include "monitor/ResultHeader.h"
#include "platform/ui/qt/HeaderWidget.h"
#include "platform/ui/qt/ListBoxWidget.h"
#include "settings/SettingsFile.h"
#include "tests/uisupport/InkColumns.h"
#include "tests/uisupport/UiTestSupport.h"

namespace {

// The fill expected behind a selected line.
constexpr QRgb kLightRed = qRgb(255, 207, 207);

class MonitorDrawTest : public testing::Test {
protected:
    void SetUp() override {
        ResetSettingsPathForTesting();
        dlg.CreateForTesting();
        ASSERT_NE(dlg.GetWidget(), nullptr);
        // The results list must be a ListBoxWidget so its ItemRect and SetCurSel can be used.
        list = dynamic_cast<ListBoxWidget*>(dlg.m_listResults.GetWidget());
        ASSERT_NE(list, nullptr);
    }
    void TearDown() override { dlg.DestroyForTesting(); }

    QImage Render() const {
        // Only the viewport is grabbed, so x = 0 is where lines start. RGB32 makes the pixels
        // comparable with qRgb values.
        return list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Left edge of column k: the sum of the current widths of the items before it.
    int ColumnStart(int k) const {
        // With widths 12w, 6w, 6w and 80w, ColumnStart(2) is 18w and ColumnStart(4) is the right
        // end of the last column.
        int x = 0;
        for (int i = 0; i < k; ++i) x += g_wndResultHeader.GetItemWidth(i);
        return x;
    }
    int Top(int item) const { return list->ItemRect(item).top(); }
    // QRect::bottom() is the last row, so adding 1 makes Bottom one past the line, as the ink
    // searches take it.
    int Bottom(int item) const { return list->ItemRect(item).bottom() + 1; }
    // Where the ink of column k's field begins in line item.
    int FieldStart(const QImage& image, int item, int k, QRgb bg = kWhite) const {
        // The search is limited to column k, from its left edge up to where column k + 1 begins.
        return FirstInkColumn(image, Top(item), Bottom(item), ColumnStart(k), ColumnStart(k + 1),
                              bg);
    }
    // Ink starting anywhere from 5 to 7 pixels into the column passes, leaving two pixels for the
    // blank edge of a field's first glyph.
    void ExpectFieldsAtTheirColumns(const QImage& image, int item, int fields, QRgb bg = kWhite) {
        for (int k = 0; k < fields; ++k) {
            const int start = FieldStart(image, item, k, bg);
            EXPECT_GE(start, ColumnStart(k) + 5) << "field " << k;
            EXPECT_LE(start, ColumnStart(k) + 7) << "field " << k;
        }
    }

    ScopedTempDir dir;
    MessageBoxRecorder boxes;
    TestMonitorDlg dlg;
    ListBoxWidget* list = nullptr;
};

TEST_F(MonitorDrawTest, ColumnsAreAsWideAsTheirCharactersAndFitTheirTexts) {
    // Column 0 is taken as 12 units, and the other widths are checked as multiples of that unit.
    // For example, a width of 96 gives w = 8, and columns of 48, 48 and 640 are expected.
    const int w = g_wndResultHeader.GetItemWidth(0) / 12;
    EXPECT_EQ(g_wndResultHeader.GetItemWidth(0), 12 * w);
    EXPECT_EQ(g_wndResultHeader.GetItemWidth(1), 6 * w);
    EXPECT_EQ(g_wndResultHeader.GetItemWidth(2), 6 * w);
    EXPECT_EQ(g_wndResultHeader.GetItemWidth(3), 80 * w);
    // The widest texts of each column fit between its start and the next.
    const QFontMetrics fm(list->font());
    // 5 is the left margin of a field; each text is the widest the test puts in its column.
    EXPECT_LT(5 + fm.horizontalAdvance("255.255.255.255"), g_wndResultHeader.GetItemWidth(0));
    EXPECT_LT(5 + fm.horizontalAdvance("32"), g_wndResultHeader.GetItemWidth(1));
    EXPECT_LT(5 + fm.horizontalAdvance("1999ms"), g_wndResultHeader.GetItemWidth(2));
}

TEST_F(MonitorDrawTest, ResultLineShowsEachFieldUnderItsColumnOnWhite) {
    // The trailing tab ends the fourth field; only tab-ended fields are drawn.
    dlg.m_listResults.AddString("192.0.2.1\t32\t10ms\t128\t");
    const QImage image = Render();
    ExpectFieldsAtTheirColumns(image, 0, 4);
    // One pixel in from the top-left and from the bottom-right of the line, where no glyph
    // reaches, must show the white fill.
    EXPECT_EQ(image.pixel(1, Top(0) + 1), kWhite);
    EXPECT_EQ(image.pixel(image.width() - 2, Bottom(0) - 2), kWhite);
    // Nothing of a field spills into the 5-pixel margin of the next column.
    for (int k = 1; k < 4; ++k)
        EXPECT_EQ(
            FirstInkColumn(image, Top(0), Bottom(0), ColumnStart(k), ColumnStart(k) + 5, kWhite),
            -1);
}

TEST_F(MonitorDrawTest, SelectedLineIsLightRedAndOthersWhiteWithoutFocusFrame) {
    for (const char* line : {"192.0.2.1\t32\t1ms\t64\t", "192.0.2.2\t32\t2ms\t64\t"})
        dlg.m_listResults.AddString(line);
    // The focus is given as well, so the missing focus frame is checked while the list has it.
    list->SetCurSel(1);
    list->setFocus();
    const QImage image = Render();
    EXPECT_EQ(image.pixel(1, Top(0) + 1), kWhite);
    EXPECT_EQ(image.pixel(1, Top(1)), kLightRed);
    EXPECT_EQ(image.pixel(1, Bottom(1) - 1), kLightRed);
    // The selected fill runs to the last pixel column of the viewport.
    EXPECT_EQ(image.pixel(image.width() - 1, Top(1)), kLightRed);
    ExpectFieldsAtTheirColumns(image, 1, 4, kLightRed);
    // No frame: the edges of the selected line are its colour all round.
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(image.pixel(x, Top(1)), kLightRed);
        EXPECT_EQ(image.pixel(x, Bottom(1) - 1), kLightRed);
    }
}

TEST_F(MonitorDrawTest, LineWithoutTabIsDrawnEmpty) {
    // The selected line's light red is the background searched against, so any drawn text would
    // count as ink.
    dlg.m_listResults.AddString("----- テスト送信ログ -----");
    list->SetCurSel(0);
    const QImage image = Render();
    EXPECT_EQ(FirstInkColumn(image, Top(0), Bottom(0), 0, image.width(), kLightRed), -1);
}

TEST_F(MonitorDrawTest, TextAfterTheLastTabIsNotDrawn) {
    dlg.m_listResults.AddString("a\tbbbbbbbbbb");
    const QImage image = Render();
    const QFontMetrics fm(list->font());
    // Only "a" is tab-ended, so ink may end no further right than the 5-pixel margin, the width of
    // "a" and one pixel of slack.
    EXPECT_LE(LastInkColumn(image, Top(0), Bottom(0), 0, image.width(), kWhite),
              5 + fm.horizontalAdvance("a") + 1);
}

TEST_F(MonitorDrawTest, OneFieldLineRunsOnAcrossTheFollowingColumns) {
    // The single tab-ended field runs past the start of column 2, as no later field fills over it.
    dlg.m_listResults.AddString("192.0.2.1 [192.0.2.1] : 32 bytes of data \t");
    const QImage image = Render();
    ExpectFieldsAtTheirColumns(image, 0, 1);
    EXPECT_GT(LastInkColumn(image, Top(0), Bottom(0), 0, image.width(), kWhite), ColumnStart(2));
}

TEST_F(MonitorDrawTest, FieldWiderThanItsColumnIsCutWhereTheNextFieldsAreaBegins) {
    const std::string wide(40, 'W');
    dlg.m_listResults.AddString(wide + "\t32\t");
    dlg.m_listResults.AddString(wide + "\t");  // the same field, not cut
    const QImage image = Render();
    // Line 1 shows the wide field on across the next column's margin ...
    EXPECT_NE(FirstInkColumn(image, Top(1), Bottom(1), ColumnStart(1), ColumnStart(1) + 5, kWhite),
              -1);
    // ... which line 0's second field refills before writing "32".
    EXPECT_EQ(FirstInkColumn(image, Top(0), Bottom(0), ColumnStart(1), ColumnStart(1) + 5, kWhite),
              -1);
    ExpectFieldsAtTheirColumns(image, 0, 2);
    const QFontMetrics fm(list->font());
    // The second field's fill covers the wide field from column 1 to the right edge, so nothing is
    // drawn after "32".
    EXPECT_EQ(
        FirstInkColumn(image, Top(0), Bottom(0),
                       ColumnStart(1) + 5 + fm.horizontalAdvance("32") + 1, image.width(), kWhite),
        -1);
}

TEST_F(MonitorDrawTest, DraggingTheIpByteDividerMovesTheLaterFieldsOfEveryLine) {
    dlg.m_listResults.AddString("192.0.2.1\t32\t10ms\t128\t");
    dlg.m_listResults.AddString("192.0.2.2\t32\t9ms\t64\t");
    const QImage before = Render();
    std::vector<int> startsBefore;
    for (int item = 0; item < 2; ++item)
        for (int k = 0; k < 4; ++k) startsBefore.push_back(FieldStart(before, item, k));
    auto* header = dynamic_cast<HeaderWidget*>(g_wndResultHeader.GetWidget());
    ASSERT_NE(header, nullptr);
    // The divider sits at the width of item 0 in the header's own coordinates. The drag goes there
    // in two 10-pixel moves and is released 20 pixels to the right.
    const int divider = g_wndResultHeader.GetItemWidth(0);
    const int y = header->height() / 2;
    QTest::mousePress(header, Qt::LeftButton, Qt::NoModifier, QPoint(divider, y));
    QTest::mouseMove(header, QPoint(divider + 10, y));
    QTest::mouseMove(header, QPoint(divider + 20, y));
    QTest::mouseRelease(header, Qt::LeftButton, Qt::NoModifier, QPoint(divider + 20, y));
    EXPECT_EQ(g_wndResultHeader.GetItemWidth(0), divider + 20);
    const QImage after = Render();
    for (int item = 0; item < 2; ++item) {
        for (int k = 0; k < 4; ++k) {
            // Field 0 keeps its place; every later column start grows by the 20 pixels added to
            // column 0.
            const int shift = k == 0 ? 0 : 20;
            EXPECT_EQ(FieldStart(after, item, k), startsBefore[item * 4 + k] + shift)
                << "line " << item << " field " << k;
        }
    }
}

TEST_F(MonitorDrawTest, ClickOnAHeaderItemChangesNothing) {
    auto* header = dynamic_cast<HeaderWidget*>(g_wndResultHeader.GetWidget());
    ASSERT_NE(header, nullptr);
    dlg.m_listResults.AddString("192.0.2.1\t32\t10ms\t128\t");
    const QImage before = Render();
    QTest::mouseClick(header, Qt::LeftButton, Qt::NoModifier, QPoint(header->ItemRect(1).center()));
    // A click without movement is no drag: item 1 keeps the width of its rectangle, and the
    // rendering is unchanged.
    EXPECT_EQ(g_wndResultHeader.GetItemWidth(1), header->ItemRect(1).width());
    EXPECT_TRUE(Render() == before);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(MonitorDrawTest, HeaderTitlesAreDrawnFourPixelsIntoTheirItems) {
    auto* header = dynamic_cast<HeaderWidget*>(g_wndResultHeader.GetWidget());
    ASSERT_NE(header, nullptr);
    const QImage image = header->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int k = 0; k < 4; ++k) {
        const QRect item = header->ItemRect(k);
        int first = -1;
        // Text is black; the item's face and edges are lighter or at its borders.
        for (int x = item.left() + 2; x < std::min(item.right() - 1, image.width()) && first < 0;
             ++x)
            for (int y = 2; y < item.height() - 2; ++y)
                if (qGray(image.pixel(x, y)) < 100) {
                    first = x;
                    break;
                }
        EXPECT_GE(first, item.left() + 4) << k;
        EXPECT_LE(first, item.left() + 6) << k;
    }
}

// A draw request for no item (the empty list taking the focus) fills its
// rectangle and reads no line.
TEST_F(MonitorDrawTest, RequestForNoItemFillsAndDrawsNoText) {
    dlg.m_listResults.AddString("192.0.2.1\t32\t10ms\t128\t");
    QImage image(200, 20, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        CDC dc(&painter, list->font());
        // static_cast<UINT>(-1) is the item number for no item. The image starts black, so finding
        // no non-white pixel in the full 200 by 20 rectangle shows the whole rectangle was filled.
        DRAWITEMSTRUCT dis{ODT_LISTBOX, 1001, static_cast<UINT>(-1), ODA_FOCUS, ODS_FOCUS,
                           nullptr,     &dc,  RECT{0, 0, 200, 20},   0};
        dlg.OnDrawItem(1001, &dis);
    }
    EXPECT_EQ(FirstInkColumn(image, 0, 20, 0, 200, kWhite), -1);
}

TEST_F(MonitorDrawTest, EmptyListWithTheFocusDrawsWhite) {
    list->setFocus();
    const QImage image = Render();
    EXPECT_EQ(FirstInkColumn(image, 0, image.height(), 0, image.width(), kWhite), -1);
}

TEST_F(MonitorDrawTest, RequestsForOtherControlsAreLeftAlone) {
    QImage image(50, 10, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        CDC dc(&painter, list->font());
        // 1013 is not the results list's 1001, so nothing may be drawn; a null structure for 1001
        // must also be ignored. The black pixel shows neither call painted.
        DRAWITEMSTRUCT dis{ODT_LISTBOX,        1013, 0, ODA_DRAWENTIRE, 0, nullptr, &dc,
                           RECT{0, 0, 50, 10}, 0};
        dlg.OnDrawItem(1013, &dis);
        dlg.OnDrawItem(1001, nullptr);
    }
    EXPECT_EQ(image.pixel(5, 5), qRgb(0, 0, 0));
}

}  // namespace
