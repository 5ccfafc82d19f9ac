// Dialog units: a quarter of the average width of the 52 Latin letters and
// an eighth of the character height of the dialog font, IPAPGothic standing
// in for the templates' Japanese P-Gothic in the same cell; a dialog's client
// area is its template size in those units.
#include <gtest/gtest.h>

#include <ostream>

#include <QFontInfo>
#include <QFontMetrics>
#include <QWidget>
#include <cmath>

#include "platform/ui/qt/WindowLayer.h"
#include "tests/platform/WindowTestDialog.h"

namespace {

struct BaseUnits {
    int x;
    int y;
};

// The platform's base units of a font, measured letter by letter.
BaseUnits BaseUnitsOf(const QFont& font) {
    const QFontMetrics fm(font);
    int sum = 0;
    for (char c = 'A'; c <= 'Z'; ++c) sum += fm.horizontalAdvance(QChar(c));
    for (char c = 'a'; c <= 'z'; ++c) sum += fm.horizontalAdvance(QChar(c));
    return {(sum / 26 + 1) / 2, fm.ascent() + fm.descent()};
}

int Scale(int units, int base, int per) {
    return static_cast<int>(std::lround(static_cast<double>(units) * base / per));
}

// The template's P-Gothic fills its cell: 9 points are 12 pixels at the
// offscreen platform's 96 dpi, ascent and descent together. IPAPGothic is
// sized to the largest pixel size whose cell does not exceed that.
struct FontCase {
    int pointSize;
    int cell;
};

void PrintTo(const FontCase& c, std::ostream* os) {
    *os << c.pointSize << " pt";
}

class DialogFontTest : public testing::TestWithParam<FontCase> {};

TEST_P(DialogFontTest, IsIpaPGothicFillingTheTemplateFontsCell) {
    const FontCase& c = GetParam();
    QFont font = DialogFont(c.pointSize);
    EXPECT_EQ(QFontInfo(font).family(), "IPAPGothic");
    EXPECT_LE(QFontMetrics(font).height(), c.cell);
    font.setPixelSize(font.pixelSize() + 1);
    EXPECT_GT(QFontMetrics(font).height(), c.cell);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DialogFontTest,
                         testing::Values(FontCase{9, 12}, FontCase{0, 12}, FontCase{12, 16}));

TEST(DialogUnitsTest, NinePointDialogFontHasTheTemplatesBaseUnits) {
    const BaseUnits base = BaseUnitsOf(DialogFont(9));
    EXPECT_EQ(base.x, 7);
    EXPECT_EQ(base.y, 12);
}

struct UnitsCase {
    int x, y, cx, cy;
};

void PrintTo(const UnitsCase& c, std::ostream* os) {
    *os << c.x << "," << c.y << "," << c.cx << "," << c.cy;
}

class DialogUnitsConversionTest : public testing::TestWithParam<UnitsCase> {};

TEST_P(DialogUnitsConversionTest, ScalesEachEdgeRoundingHalvesUp) {
    const QFont font = DialogFont(9);
    const BaseUnits base = BaseUnitsOf(font);
    const UnitsCase& c = GetParam();
    EXPECT_EQ(DialogUnitsToPixels(font, c.x, c.y, c.cx, c.cy),
              QRect(Scale(c.x, base.x, 4), Scale(c.y, base.y, 8), Scale(c.cx, base.x, 4),
                    Scale(c.cy, base.y, 8)));
}

INSTANTIATE_TEST_SUITE_P(Rectangles, DialogUnitsConversionTest,
                         testing::Values(UnitsCase{0, 0, 0, 0}, UnitsCase{4, 8, 4, 8},
                                         UnitsCase{1, 1, 1, 1}, UnitsCase{2, 4, 2, 4},
                                         UnitsCase{3, 5, 7, 9}, UnitsCase{121, 163, 50, 14},
                                         UnitsCase{311, 337, 311, 337}));

TEST(DialogUnitsTest, FourUnitsAreOneBaseWidthAndEightOneHeight) {
    const QFont font = DialogFont(9);
    const BaseUnits base = BaseUnitsOf(font);
    EXPECT_EQ(DialogUnitsToPixels(font, 4, 8, 40, 80),
              QRect(base.x, base.y, 10 * base.x, 10 * base.y));
}

TEST(DialogUnitsTest, DialogClientAreaIsItsTemplateSizeAndFixed) {
    RegisterWindowTestTemplates();
    CRecordingDlg dlg(kPlainTemplate);
    dlg.CreateForTesting();
    QWidget* window = dlg.GetWidget();
    ASSERT_NE(window, nullptr);
    const QFont font = DialogFont(9);
    const QRect size = DialogUnitsToPixels(font, 0, 0, 200, 120);
    EXPECT_EQ(window->size(), size.size());
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(QFontInfo(window->font()).family(), "IPAPGothic");
    EXPECT_EQ(dlg.GetControlWidget(kPushX)->geometry(), DialogUnitsToPixels(font, 10, 65, 50, 14));
    dlg.DestroyForTesting();
}

}  // namespace
