// The header control: items inserted at an index (past the end appends),
// widths the operator drags at the dividers, titles copied into a bounded
// buffer, owner-drawn items drawn by the parent.
#include <gtest/gtest.h>

#include <ostream>

#include <QTest>

#include "platform/base/DialogTemplate.h"
#include "platform/ui/HeaderCtrl.h"
#include "platform/ui/qt/HeaderWidget.h"
#include "tests/platform/WindowTestDialog.h"

namespace {

// Each test gets a recording dialog with a header control created as its child, using button-style
// headers, so every test starts from an empty header on a live widget.
class HeaderCtrlTest : public testing::Test {
protected:
    void SetUp() override {
        RegisterWindowTestTemplates();
        dlg.CreateForTesting();
        ASSERT_TRUE(
            header.Create(WS_CHILD | WS_VISIBLE | HDS_BUTTONS, CRect(0, 0, 300, 20), &dlg, 66537));
        // All helpers and mouse events go through Widget(). A failed cast would leave every test
        // dereferencing null, so SetUp stops here instead.
        ASSERT_NE(Widget(), nullptr);
    }
    void TearDown() override { dlg.DestroyForTesting(); }
    HeaderWidget* Widget() { return dynamic_cast<HeaderWidget*>(header.GetWidget()); }
    // Sets only text, width and format, as flagged in the mask. The tests read the result as the
    // index where the item landed, or -1 if it was refused.
    int Insert(int index, const char* title, int width) {
        HDITEM item;
        item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
        item.pszText = const_cast<char*>(title);
        item.cxy = width;
        item.fmt = HDF_STRING;
        return header.InsertItem(index, &item);
    }
    std::string Title(int index, int capacity = 256) {
        // The buffer is capacity plus one byte, all '#'. The item may fill at most capacity bytes,
        // terminator included, and the extra byte is a sentinel. Example: "Time" with capacity 4
        // fills "Tim" plus a NUL in bytes 0–3 and leaves the '#' at byte 4.
        std::string buffer(static_cast<std::size_t>(capacity) + 1, '#');
        HDITEM item;
        item.mask = HDI_TEXT;
        item.pszText = buffer.data();
        item.cchTextMax = capacity;
        // A refused index gives the marker "(none)", so callers compare it like any other title.
        if (!header.GetItem(index, &item)) return "(none)";
        EXPECT_EQ(buffer[static_cast<std::size_t>(capacity)], '#');  // nothing past the buffer
        // c_str stops at the copied terminator, so the '#' fill after it is not part of the
        // result.
        return buffer.c_str();
    }
    int Width(int index) {
        HDITEM item;
        item.mask = HDI_WIDTH;
        header.GetItem(index, &item);
        return item.cxy;
    }

    CRecordingDlg dlg{kPlainTemplate};
    CHeaderCtrl header;
};

TEST_F(HeaderCtrlTest, IndexPastTheLastItemAppends) {
    EXPECT_EQ(Insert(0, "IP", 40), 0);
    EXPECT_EQ(Insert(1, "Byte", 20), 1);
    // With two items present, index 4 appends at index 2 rather than leaving a gap.
    EXPECT_EQ(Insert(4, "TTL", 30), 2);
    EXPECT_EQ(Insert(0, "First", 10), 0);
    EXPECT_EQ(Widget()->Count(), 4);
    EXPECT_EQ(Title(0), "First");
    EXPECT_EQ(Title(3), "TTL");
    // A negative index is refused; it is not taken as an append.
    EXPECT_EQ(Insert(-1, "bad", 10), -1);
    EXPECT_EQ(Title(7), "(none)");
}

struct TitleCase {
    const char* title;
    int capacity;
    const char* copied;
};

void PrintTo(const TitleCase& c, std::ostream* os) {
    *os << c.title << " in " << c.capacity;
}

class HeaderTitleTest : public HeaderCtrlTest, public testing::WithParamInterface<TitleCase> {};

TEST_P(HeaderTitleTest, IsCutToTheBufferWithItsTerminatorOnACharacterBoundary) {
    Insert(0, GetParam().title, 40);
    EXPECT_EQ(Title(0, GetParam().capacity), GetParam().copied);
}

// Capacity counts bytes including the terminator, and each of these kanji takes three bytes, as
// the cases bear out. With capacity 6 only five bytes are left for text, so just the first
// character fits; with capacity 3 only two bytes are left, so none fits.
INSTANTIATE_TEST_SUITE_P(Titles, HeaderTitleTest,
                         testing::Values(TitleCase{"Time", 256, "Time"},
                                         TitleCase{"Time", 5, "Time"}, TitleCase{"Time", 4, "Tim"},
                                         TitleCase{"Time", 1, ""}, TitleCase{"時間", 7, "時間"},
                                         TitleCase{"時間", 6, "時"}, TitleCase{"時間", 5, "時"},
                                         TitleCase{"時間", 3, ""}));

TEST_F(HeaderCtrlTest, DraggingADividerChangesOnlyThatItemsWidth) {
    Insert(0, "IP", 40);
    Insert(1, "Byte", 20);
    const int y = Widget()->height() / 2;
    // The first item spans 0–40, so x=41 is at its divider. Moving to 61 adds 20: item 0 becomes
    // 60 and item 1 keeps 20.
    QTest::mousePress(Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(41, y));  // near the edge
    QTest::mouseMove(Widget(), QPoint(61, y));
    QTest::mouseRelease(Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(61, y));
    EXPECT_EQ(Width(0), 60);
    EXPECT_EQ(Width(1), 20);
    // Dragged left past the item's own left edge: no negative width.
    QTest::mousePress(Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(60, y));
    // Starting at item 0's edge at 60 and moving to -30 would give 60 − 90 = −30; the expected
    // width is clamped at 0.
    QTest::mouseMove(Widget(), QPoint(-30, y));
    QTest::mouseRelease(Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(-30, y));
    EXPECT_EQ(Width(0), 0);
}

TEST_F(HeaderCtrlTest, PressingInsideAnItemOrMovingWithoutPressChangesNothing) {
    Insert(0, "IP", 40);
    const int y = Widget()->height() / 2;
    // x=20 is the middle of the 0–40 item, far from its divider, so this drag must not resize
    // anything. The later moves with no button held cross the divider at 40 and must not resize
    // either.
    QTest::mousePress(Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(20, y));
    QTest::mouseMove(Widget(), QPoint(35, y));
    QTest::mouseRelease(Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(35, y));
    QTest::mouseMove(Widget(), QPoint(40, y));
    QTest::mouseMove(Widget(), QPoint(70, y));
    EXPECT_EQ(Width(0), 40);
    EXPECT_TRUE(dlg.events.empty());
}

TEST_F(HeaderCtrlTest, HeaderWithoutParentWindowIsNotCreated) {
    CHeaderCtrl orphan;
    // With a null parent, Create fails and no widget is made, so InsertItem answers -1 and
    // GetWidget stays null.
    EXPECT_FALSE(orphan.Create(WS_CHILD, CRect(0, 0, 10, 10), nullptr, 1));
    HDITEM item;
    EXPECT_EQ(orphan.InsertItem(0, &item), -1);
    EXPECT_EQ(orphan.GetWidget(), nullptr);
}

}  // namespace
