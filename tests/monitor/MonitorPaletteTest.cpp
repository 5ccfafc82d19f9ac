// The monitor window looks the same whatever palette the desktop's colour
// scheme hands Qt before start-up: the window layer's own light palette wins,
// so the black owner-drawn texts stay readable on a light header and a white
// results list, and under the default scheme nothing changes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QPixmap>

#include "monitor/ResultHeader.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/qt/HeaderWidget.h"
#include "platform/ui/qt/ListBoxWidget.h"
#include "settings/SettingsFile.h"
#include "tests/uisupport/UiTestSupport.h"

namespace {

// What a dark desktop scheme gives Qt: light text on dark faces and bases.
QPalette DarkScheme() {
    QPalette dark(QColor(0xe0, 0xe0, 0xe0), QColor(0x35, 0x35, 0x35), QColor(0x50, 0x50, 0x50),
                  QColor(0x20, 0x20, 0x20), QColor(0x2a, 0x2a, 0x2a), QColor(0xe0, 0xe0, 0xe0),
                  QColor(0xff, 0xff, 0xff), QColor(0x19, 0x19, 0x19), QColor(0x30, 0x30, 0x30));
    dark.setColor(QPalette::ButtonText, QColor(0xe0, 0xe0, 0xe0));
    return dark;
}

enum class Start { kDefaultScheme, kDarkScheme };

struct Rendered {
    QImage window;
    QImage header;
    QImage list;
};

class MonitorPaletteTest : public testing::Test {
protected:
    void SetUp() override { ResetSettingsPathForTesting(); }
    void TearDown() override {
        QApplication::setPalette(QPalette());
        InitWindowLayer();
        ResetSettingsPathForTesting();
    }

    // The window as it comes up after the desktop handed Qt its palette,
    // with or without the layer's start-up after it, holding two lines.
    Rendered Render(Start scheme, bool layerStarts) {
        QApplication::setPalette(scheme == Start::kDarkScheme ? DarkScheme() : QPalette());
        if (layerStarts) InitWindowLayer();
        TestMonitorDlg dlg;
        dlg.CreateForTesting();
        dlg.m_listResults.AddString("127.0.0.1\t32\t0ms\t64\t");
        dlg.m_listResults.AddString("ERR TimeOut [0]");
        const auto grab = [](QWidget* w) {
            return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        Rendered r{grab(dlg.GetWidget()), grab(g_wndResultHeader.GetWidget()),
                   grab(dynamic_cast<ListBoxWidget*>(dlg.m_listResults.GetWidget())->viewport())};
        dlg.DestroyForTesting();
        return r;
    }

    ScopedTempDir dir;
    MessageBoxRecorder boxes;
};

TEST_F(MonitorPaletteTest, DarkSchemeLooksLikeTheDefaultScheme) {
    const Rendered asDesigned = Render(Start::kDefaultScheme, false);
    const Rendered dark = Render(Start::kDarkScheme, true);
    EXPECT_TRUE(dark.window == asDesigned.window) << "the window differs under a dark scheme";
    // Without the layer's palette the dark scheme shows: the check above can fail.
    EXPECT_FALSE(Render(Start::kDarkScheme, false).window == asDesigned.window);
}

TEST_F(MonitorPaletteTest, DefaultSchemeLooksAsBefore) {
    EXPECT_TRUE(Render(Start::kDefaultScheme, true).window ==
                Render(Start::kDefaultScheme, false).window);
}

TEST_F(MonitorPaletteTest, UnderADarkSchemeHeaderTextIsDarkOnALightFaceAndTheListWhite) {
    const Rendered dark = Render(Start::kDarkScheme, true);
    // The header's face (its middle, left of the first title) is light; its
    // darkest pixel is the title's ink.
    const QImage& header = dark.header;
    EXPECT_GT(qGray(header.pixel(2, header.height() / 2)), 200);
    int darkest = 255;
    for (int x = 0; x < header.width(); ++x)
        for (int y = 2; y < header.height() - 2; ++y)
            darkest = std::min(darkest, qGray(header.pixel(x, y)));
    EXPECT_LT(darkest, 100);
    // Below the two lines the list is empty: white, as the lines are.
    const QImage& list = dark.list;
    EXPECT_EQ(list.pixel(list.width() / 2, list.height() - 3), qRgb(255, 255, 255));
    EXPECT_EQ(list.pixel(1, 1), qRgb(255, 255, 255));
}

}  // namespace
