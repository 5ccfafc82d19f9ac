// The monitor window as template 102 builds it: every control's identifier,
// kind, text, rectangle and tab stop, the window's frame and icon, the
// column header over the results list and the tab order.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include "monitor/ResultHeader.h"
#include "platform/ui/qt/HeaderWidget.h"
#include "platform/ui/qt/ListBoxWidget.h"
#include "platform/ui/qt/WindowLayer.h"
#include "settings/SettingsFile.h"
#include "tests/uisupport/TemplateControls.h"
#include "tests/uisupport/UiTestSupport.h"

namespace {

using Kind = ControlKind;

// Template 102 in template order.
const ControlCase kControls[] = {
    {1009, Kind::kPush, "ＰＩＮＧｉｎｇ", 121, 163, 50, 14, true},
    {1002, Kind::kPush, "ＩＰ 追加", 14, 163, 50, 14, true},
    {1003, Kind::kPush, "ＩＰ 削除", 65, 163, 50, 14, true},
    {2, Kind::kPush, "終了", 245, 163, 50, 14, true},
    {1005, Kind::kEdit, "", 130, 195, 40, 14, true},
    {1007, Kind::kEdit, "", 85, 229, 154, 14, true},
    {1008, Kind::kEdit, "", 85, 245, 154, 14, true},
    {1015, Kind::kEdit, "", 85, 261, 155, 14, true},
    {1016, Kind::kEdit, "", 85, 277, 155, 14, true},
    {1017, Kind::kPush, "テスト送信", 30, 277, 50, 14, true},
    {-1, Kind::kStatic, "Ping IP Address List", 22, 7, 83, 14, false},
    {1004, Kind::kCheck, "一定時間毎にチェックする", 29, 198, 91, 10, true},
    {1006, Kind::kCheck, "ＥＭａｉｌで通知", 29, 231, 55, 10, true},
    {1014, Kind::kProgress, "", 7, 317, 297, 12, false},
    {1013, Kind::kList, "", 13, 23, 102, 136, true},
    {1001, Kind::kList, "", 118, 23, 178, 121, true},
    {-1, Kind::kStatic, "送信先EMailアドレス", 242, 234, 60, 8, false},
    {-1, Kind::kStatic, "タイトル", 243, 280, 23, 8, false},
    {-1, Kind::kStatic, "分毎", 174, 197, 15, 8, false},
    {1010, Kind::kStatic, "Static", 7, 300, 297, 13, false},
    {1011, Kind::kStatic, "", 118, 148, 178, 8, false},
    {-1, Kind::kStatic, "送信者EMailアドレス", 242, 249, 60, 8, false},
    {-1, Kind::kStatic, "SMTPサーバー", 243, 265, 46, 8, false},
    {-1, Kind::kGroup, "エラーの発生時に行う通知オプション", 27, 216, 277, 80, false},
    {-1, Kind::kGroup, "スケジュールオプション", 7, 186, 297, 110, false},
};

// Each test gets a freshly built window; nothing is activated here, so tests that need focus
// activate the window themselves.
class MonitorTemplateTest : public testing::Test {
protected:
    void SetUp() override {
        ResetSettingsPathForTesting();
        dlg.CreateForTesting();
        ASSERT_NE(dlg.GetWidget(), nullptr);
    }
    void TearDown() override { dlg.DestroyForTesting(); }

    // The control of a row: by identifier, or else by its text.
    QWidget* Find(const ControlCase& c) const {
        // Rows with id -1 have no identifier, so they are matched among the direct children by
        // kind and exact text, and the first match wins; the texts of such rows in this table are
        // all different.
        if (c.id != -1) return dlg.GetControlWidget(c.id);
        for (QWidget* w : dlg.GetWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (IsControlKind(w, c.kind) && ControlText(w) == QString::fromUtf8(c.text)) return w;
        return nullptr;
    }
    QRect Pixels(int x, int y, int cx, int cy) const {
        // Dialog units are converted through DialogFont(9), so every rectangle in the table is
        // checked in that font's units.
        return DialogUnitsToPixels(DialogFont(9), x, y, cx, cy);
    }

    ScopedTempDir dir;
    MessageBoxRecorder boxes;
    TestMonitorDlg dlg;
};

TEST_F(MonitorTemplateTest, EveryControlHasItsKindTextRectangleAndTabStop) {
    for (const ControlCase& c : kControls) {
        // The trace names the row on each failure, since the same checks run for all 25 rows.
        SCOPED_TRACE(testing::Message() << c.id << " " << c.text);
        QWidget* w = Find(c);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(IsControlKind(w, c.kind));
        // The edits' texts are the settings' by now.
        if (c.kind != Kind::kEdit) {
            EXPECT_EQ(ControlText(w), QString::fromUtf8(c.text));
        }
        EXPECT_EQ(w->geometry(), Pixels(c.x, c.y, c.cx, c.cy));
        // Only the TabFocus bit is compared, so a control that also takes click focus still
        // matches a row marked true.
        EXPECT_EQ((w->focusPolicy() & Qt::TabFocus) != 0, c.tabStop);
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(w->isEnabled());
    }
}

TEST_F(MonitorTemplateTest, WindowHoldsTheTemplateControlsAndTheHeaderOnly) {
    const auto children = dlg.GetWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    int headers = 0;
    for (QWidget* w : children) headers += dynamic_cast<HeaderWidget*>(w) != nullptr;
    EXPECT_EQ(headers, 1);
    // One child per table row plus the column header, so any extra direct child fails.
    EXPECT_EQ(children.size(), static_cast<qsizetype>(std::size(kControls)) + 1);
}

TEST_F(MonitorTemplateTest, StaticsAreFramedAndAlignedAsStyled) {
    // Row 10 is the list heading, which has no identifier and so can only be reached through its
    // row.
    auto* heading = qobject_cast<QLabel*>(Find(kControls[10]));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    EXPECT_EQ(heading->frameShadow(), QFrame::Sunken);
    auto* status = qobject_cast<QLabel*>(dlg.GetControlWidget(1010));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(status->frameShadow(), QFrame::Sunken);
    auto* banner = qobject_cast<QLabel*>(dlg.GetControlWidget(1011));
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->frameShape(), QFrame::NoFrame);
}

// In the dialog font sized to the templates' cell every label shows its whole
// text on one line inside its own template rectangle, none widened.
TEST_F(MonitorTemplateTest, EveryLabelShowsItsWholeTextInItsRectangle) {
    for (const ControlCase& c : kControls) {
        auto* label = qobject_cast<QLabel*>(Find(c));
        // The banner 1011 has no text to measure; non-labels such as the group boxes give nullptr
        // and are also skipped.
        if (label == nullptr || c.id == 1011) continue;
        SCOPED_TRACE(c.text);
        const QFontMetrics fm(label->font());
        // The text's advance plus the frame on each side has to fit inside the label's width, so a
        // label that would clip or wrap fails.
        EXPECT_LE(fm.horizontalAdvance(label->text()) + 2 * label->frameWidth(), label->width());
        EXPECT_EQ(label->geometry(), Pixels(c.x, c.y, c.cx, c.cy));
    }
}

TEST_F(MonitorTemplateTest, GroupBoxTitleStandsOnTheFrameLine) {
    // Row 24 is the schedule options group box, the last row in the table.
    auto* group = qobject_cast<QGroupBox*>(Find(kControls[24]));
    ASSERT_NE(group, nullptr);
    const QImage image = group->grab().toImage();
    const QFontMetrics fm(group->font());
    // Below the title's middle, left of the title: the frame's top edge.
    const QRgb face = image.pixel(group->width() / 2, group->height() / 2);
    int frameTop = -1;
    // Scans column 2 downward through one text height; the first pixel that differs from the
    // background is the frame's top edge. With a 16-pixel font it must fall on row 7, 8 or 9.
    for (int y = 0; y < fm.height() && frameTop < 0; ++y)
        if (image.pixel(2, y) != face) frameTop = y;
    EXPECT_GE(frameTop, fm.height() / 2 - 1);
    EXPECT_LE(frameTop, fm.height() / 2 + 1);
    // The title's ink lies across that line.
    int inkTop = -1;
    int inkBottom = -1;
    // Pixels darker than grey 100 across the title's width, starting 8 pixels in, count as title
    // ink; the ink has to start above the frame line and end below it.
    for (int y = 0; y < fm.height(); ++y)
        for (int x = 8; x < 8 + fm.horizontalAdvance(group->title()); ++x)
            if (qGray(image.pixel(x, y)) < 100) {
                if (inkTop < 0) inkTop = y;
                inkBottom = y;
            }
    EXPECT_LT(inkTop, frameTop);
    EXPECT_GT(inkBottom, frameTop);
}

TEST_F(MonitorTemplateTest, ProgressBarShowsNoText) {
    auto* bar = qobject_cast<QProgressBar*>(dlg.GetControlWidget(1014));
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isTextVisible());
}

TEST_F(MonitorTemplateTest, HostListKeepsInsertionOrderAndResultsListIsOwnerDrawn) {
    dlg.m_listHosts.AddString("b.example");
    dlg.m_listHosts.AddString("a.example");
    EXPECT_EQ(dlg.Hosts(), (std::vector<std::string>{"b.example", "a.example"}));
    auto* results = dynamic_cast<ListBoxWidget*>(dlg.m_listResults.GetWidget());
    ASSERT_NE(results, nullptr);
    // Only the results list has a draw callback; the host list is drawn by the widget itself.
    EXPECT_TRUE(static_cast<bool>(results->onDrawItem));
    auto* hosts = dynamic_cast<ListBoxWidget*>(dlg.m_listHosts.GetWidget());
    ASSERT_NE(hosts, nullptr);
    EXPECT_FALSE(static_cast<bool>(hosts->onDrawItem));
}

TEST_F(MonitorTemplateTest, WindowIsFixedSizeWithMinimiseAndNoMaximiseBox) {
    QWidget* window = dlg.GetWidget();
    EXPECT_EQ(window->windowTitle(), "KELMAR Ver 1.50");
    // 311 by 337 dialog units, and equal minimum and maximum sizes keep the window from being
    // resized.
    EXPECT_EQ(window->size(), Pixels(0, 0, 311, 337).size());
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_EQ(QFontInfo(window->font()).family(), "IPAPGothic");
}

// Counts the distinct pixel values, alpha included, so a transparent pixel counts as a separate
// colour.
int ColourCount(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
    return static_cast<int>(colours.size());
}

TEST_F(MonitorTemplateTest, WindowIconIsIcon128WithBothImagesOfSixteenColours) {
    ASSERT_NE(dlg.m_hIcon, nullptr);
    const QIcon& icon = *static_cast<const QIcon*>(dlg.m_hIcon);
    const QIcon shown = dlg.GetWidget()->windowIcon();
    // Matching cache keys show the window shows the very icon held in m_hIcon, not a copy made
    // from another source.
    EXPECT_EQ(shown.cacheKey(), icon.cacheKey());
    const QList<QSize> sizes = icon.availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    for (int size : {32, 16}) {
        const QImage image = icon.pixmap(size, size).toImage();
        EXPECT_EQ(image.size(), QSize(size, size));
        EXPECT_LE(ColourCount(image), 16);
    }
    // The drag-icon query answers with the same handle.
    EXPECT_EQ(dlg.SendMessage(WM_QUERYDRAGICON), reinterpret_cast<LRESULT>(dlg.m_hIcon));
}

// Painting of the window's own face: the icon, centred, while minimised;
// nothing of its own otherwise.
TEST_F(MonitorTemplateTest, MinimisedWindowPaintsIcon128Centred) {
    QWidget* window = dlg.GetWidget();
    // Paints into a black image through the dialog's own paint handler; the painter is cleared
    // afterwards because it is gone once the lambda returns.
    const auto paint = [&] {
        QImage image(window->size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        dlg.SetCurrentPainter(&painter);
        dlg.OnPaint();
        dlg.SetCurrentPainter(nullptr);
        return image;
    };
    QImage blank(window->size(), QImage::Format_RGB32);
    blank.fill(Qt::black);
    // While the window is not minimised the handler must draw nothing, so the image stays all
    // black.
    EXPECT_TRUE(paint() == blank);
    window->showMinimized();
    ASSERT_TRUE(dlg.IsIconic());
    const QImage image = paint();
    const QImage icon = static_cast<const QIcon*>(dlg.m_hIcon)->pixmap(32, 32).toImage();
    // The +1 rounds the centring offset up when the margin is odd: a width of 101 gives (101 - 31)
    // / 2 = 35, while a width of 100 gives 34.
    const int x0 = (window->width() - 32 + 1) / 2;
    const int y0 = (window->height() - 32 + 1) / 2;
    int opaque = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QRgb pixel = icon.pixel(x, y);
            // Pixels that are not fully opaque are skipped because they blend with the black
            // background.
            if (qAlpha(pixel) != 255) continue;
            ++opaque;
            // An RGB32 image always stores alpha 255, so the icon pixel gets that alpha before the
            // two are compared.
            EXPECT_EQ(image.pixel(x0 + x, y0 + y), pixel | 0xFF000000) << x << "," << y;
        }
    }
    // At least 500 of the 1024 pixels must be opaque, so an icon that is empty or almost empty
    // cannot pass.
    EXPECT_GT(opaque, 500);
    // The pixels just left and right of the icon stay black, so an icon drawn one pixel off-centre
    // fails.
    EXPECT_EQ(image.pixel(x0 - 1, y0 + 16), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(x0 + 32, y0 + 16), qRgb(0, 0, 0));
    // Restores the window so TearDown destroys a window that is not minimised.
    window->showNormal();
}

TEST_F(MonitorTemplateTest, ColumnHeaderStandsOverTheResultsListWithItsFourColumns) {
    auto* header = dynamic_cast<HeaderWidget*>(g_wndResultHeader.GetWidget());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->parentWidget(), dlg.GetWidget());
    const QRect list = dlg.m_listResults.GetWidget()->geometry();
    const QRect rect = header->geometry();
    EXPECT_EQ(rect.left(), list.left());
    EXPECT_EQ(rect.width(), list.width());
    // QRect::bottom is top + height - 1, so this puts the header's last row directly above the
    // list's first row.
    EXPECT_EQ(rect.bottom() + 1, list.top());
    CClientDC dc(&dlg.m_listResults);
    TEXTMETRIC tm;
    dc.GetTextMetrics(&tm);
    // The header is five pixels taller than a line of the list's font.
    EXPECT_EQ(rect.height(), tm.tmHeight + 5);
    const char* titles[] = {"IP", "Byte", "Time", "TTL"};
    const int chars[] = {12, 6, 6, 80};
    ASSERT_EQ(header->Count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(header->At(i)->text, titles[i]);
        EXPECT_TRUE(header->At(i)->ownerDraw);
        // Each width is a character count times the average character width; with an average of 7,
        // for example, the IP column is 12 × 7 = 84 pixels.
        EXPECT_EQ(g_wndResultHeader.GetItemWidth(i), chars[i] * tm.tmAveCharWidth);
    }
    EXPECT_EQ(header->focusPolicy(), Qt::NoFocus);
}

TEST_F(MonitorTemplateTest, TabFollowsTemplateOrderFromThePingButton) {
    QWidget* window = dlg.GetWidget();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Statics, group boxes and the progress bar have no tab stop and are passed over; the last
    // entry repeats 1009 to show Tab wraps from the results list back to the first button.
    const int order[] = {1009, 1002, 1003, 2,    1005, 1007, 1008, 1015,
                         1016, 1017, 1004, 1006, 1013, 1001, 1009};
    ASSERT_EQ(QApplication::focusWidget(), dlg.GetControlWidget(order[0]));
    for (std::size_t i = 1; i < std::size(order); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), dlg.GetControlWidget(order[i])) << order[i];
    }
}

}  // namespace
