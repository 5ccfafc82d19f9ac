// The drawing context: rectangles fill up to but not including their right
// and bottom edges, text is opaque on the background colour, and a context
// got for a window measures in the system font.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "platform/ui/Dc.h"
#include "platform/ui/qt/WindowLayer.h"

namespace {

constexpr QRgb kBlack = qRgb(0, 0, 0);

QImage Blank() {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(kBlack);
    return image;
}

TEST(DcTest, FillRectCoversLeftAndTopButNotRightAndBottom) {
    QImage image = Blank();
    {
        QPainter painter(&image);
        CDC dc(&painter, DialogFont(9));
        CBrush brush(RGB(255, 0, 0));
        const RECT rect{2, 3, 10, 8};
        dc.FillRect(&rect, &brush);
    }
    EXPECT_EQ(image.pixel(2, 3), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(9, 7), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(10, 7), kBlack);
    EXPECT_EQ(image.pixel(9, 8), kBlack);
    EXPECT_EQ(image.pixel(1, 3), kBlack);
}

TEST(DcTest, EmptyOrMissingRectangleFillsNothing) {
    QImage image = Blank();
    {
        QPainter painter(&image);
        CDC dc(&painter, DialogFont(9));
        CBrush brush(RGB(255, 0, 0));
        const RECT empty{5, 5, 5, 9};
        dc.FillRect(&empty, &brush);
        dc.FillRect(nullptr, &brush);
        dc.FillRect(&empty, nullptr);
    }
    EXPECT_EQ(image, Blank());
}

TEST(DcTest, TextIsOpaqueOnTheBackgroundColourFromItsPosition) {
    QImage image = Blank();
    const QFont font = DialogFont(9);
    {
        QPainter painter(&image);
        CDC dc(&painter, font);
        EXPECT_EQ(dc.SetBkColor(RGB(255, 207, 207)), RGB(255, 255, 255));
        EXPECT_TRUE(dc.TextOut(4, 2, "ab"));
    }
    const QFontMetrics fm(font);
    // The cell's corners have the background colour; left of it, nothing.
    EXPECT_EQ(image.pixel(4, 2), qRgb(255, 207, 207));
    EXPECT_EQ(image.pixel(4 + fm.horizontalAdvance("ab") - 1, 2 + fm.height() - 1),
              qRgb(255, 207, 207));
    EXPECT_EQ(image.pixel(3, 2), kBlack);
    EXPECT_EQ(image.pixel(4, 1), kBlack);
}

TEST(DcTest, ControlCharactersDrawAsBlanks) {
    QImage withTab = Blank();
    QImage withSpace = Blank();
    for (auto [image, text] : {std::pair{&withTab, "a\tb"}, std::pair{&withSpace, "a b"}}) {
        QPainter painter(image);
        CDC dc(&painter, DialogFont(9));
        dc.TextOut(0, 0, text);
    }
    EXPECT_EQ(withTab, withSpace);
}

TEST(DcTest, ContextWithoutPainterDrawsNothingButMeasures) {
    CDC dc(nullptr, DialogFont(9));
    EXPECT_FALSE(dc.TextOut(0, 0, "x"));
    TEXTMETRIC tm;
    ASSERT_TRUE(dc.GetTextMetrics(&tm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_GT(tm.tmAveCharWidth, 0);
    EXPECT_FALSE(dc.GetTextMetrics(nullptr));
}

// A context got for a window holds the platform's system font: fixed pitch,
// a cell wider than any digit of the dialog font, whatever the window's font.
TEST(DcTest, ClientContextMeasuresInTheFixedPitchSystemFont) {
    CClientDC dc(nullptr);
    TEXTMETRIC tm;
    ASSERT_TRUE(dc.GetTextMetrics(&tm));
    const QFontMetrics dialog(DialogFont(9));
    for (char c = '0'; c <= '9'; ++c)
        EXPECT_GT(tm.tmAveCharWidth, dialog.horizontalAdvance(QChar(c)));
    EXPECT_GE(tm.tmHeight, dialog.height());
    EXPECT_EQ(QFontInfo(DefaultDcFont()).family(), "IPAGothic");
    const QFontMetrics system(DefaultDcFont());
    for (const char* c : {"i", "W", "0", "."})
        EXPECT_EQ(system.horizontalAdvance(c), tm.tmAveCharWidth) << c;
    // Twelve cells hold the widest address in the dialog font, after a 5-pixel margin.
    EXPECT_LE(5 + dialog.horizontalAdvance("255.255.255.255"), 12 * tm.tmAveCharWidth);
}

TEST(DcTest, BrushIsDeletedOnce) {
    CBrush brush(RGB(1, 2, 3));
    EXPECT_EQ(brush.GetColour(), RGB(1, 2, 3));
    EXPECT_TRUE(brush.DeleteObject());
    EXPECT_FALSE(brush.DeleteObject());
}

// Lines: the selected pen's colour from the start up to, not including, the
// end point, which becomes the current position; the first pen is black.
TEST(DcTest, LineToDrawsWithTheSelectedPenUpToItsEndPoint) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(qRgb(255, 255, 255));
    {
        QPainter painter(&image);
        CDC dc(&painter, DialogFont(9));
        dc.MoveTo(2, 5);
        dc.LineTo(12, 5);
        CPen red(PS_SOLID, 1, RGB(255, 0, 0));
        EXPECT_EQ(dc.SelectObject(&red), nullptr);
        EXPECT_EQ(dc.MoveTo(2, 10), (CPoint{12, 5}));
        dc.LineTo(2, 20);
        const CPoint corners[] = {{20, 2}, {30, 2}, {30, 12}};
        EXPECT_TRUE(dc.Polyline(corners, 3));
        EXPECT_FALSE(dc.Polyline(corners, 1));
    }
    EXPECT_EQ(image.pixel(2, 5), kBlack);
    EXPECT_EQ(image.pixel(11, 5), kBlack);
    EXPECT_EQ(image.pixel(12, 5), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(2, 10), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(2, 19), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(25, 2), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(30, 7), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(25, 7), qRgb(255, 255, 255));
}

TEST(DcTest, FrameRectRunsAlongTheInsideOfTheRectangle) {
    QImage image = Blank();
    {
        QPainter painter(&image);
        CDC dc(&painter, DialogFont(9));
        CBrush green(RGB(0, 255, 0));
        const RECT rect{5, 5, 15, 12};
        dc.FrameRect(&rect, &green);
    }
    for (const QPoint p :
         {QPoint(5, 5), QPoint(14, 5), QPoint(5, 11), QPoint(14, 11), QPoint(9, 5)})
        EXPECT_EQ(image.pixel(p), qRgb(0, 255, 0)) << p.x() << "," << p.y();
    EXPECT_EQ(image.pixel(9, 8), kBlack);
    EXPECT_EQ(image.pixel(15, 5), kBlack);
    EXPECT_EQ(image.pixel(5, 12), kBlack);
}

// Transparent text leaves the background; the text colour is the one set.
TEST(DcTest, TransparentTextKeepsTheBackgroundAndTakesItsColour) {
    QImage image = Blank();
    {
        QPainter painter(&image);
        CDC dc(&painter, DialogFont(9));
        EXPECT_EQ(dc.SetBkMode(TRANSPARENT), OPAQUE);
        EXPECT_EQ(dc.SetTextColor(RGB(255, 255, 0)), RGB(0, 0, 0));
        dc.TextOut(0, 0, "■■");
    }
    EXPECT_EQ(image.pixel(0, 0), kBlack);
    bool yellow = false;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            yellow = yellow || image.pixel(x, y) == qRgb(255, 255, 0);
    EXPECT_TRUE(yellow);
}

}  // namespace
