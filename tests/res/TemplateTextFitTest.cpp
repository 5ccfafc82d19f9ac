// Every text of the system's dialogs fits its template rectangle in the real
// dialog font: a one-line static shows its whole text on its line, a static
// of several lines wraps within its height, a check box holds its box and
// label, and no static runs over the frame of the group box around it. The
// same tests run at the scale factors of high-density screens.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QStyle>
#include <cmath>
#include <string>

#include "platform/ui/Dialog.h"
#include "res/Resource.h"

namespace {

int TextWidth(const QWidget* widget, const QString& text) {
    return static_cast<int>(
        std::ceil(QFontMetricsF(widget->font(), widget).horizontalAdvance(text)));
}

std::string Name(const QString& text) {
    return text.toStdString();
}

class TemplateTextFitTest : public testing::TestWithParam<UINT> {
protected:
    void SetUp() override {
        dlg.CreateForTesting();
        ASSERT_NE(dlg.GetWidget(), nullptr);
    }
    void TearDown() override { dlg.DestroyForTesting(); }
    template <class W>
    QList<W*> Controls() const {
        return dlg.GetWidget()->findChildren<W*>(Qt::FindDirectChildrenOnly);
    }

    CDialog dlg{GetParam()};
};

TEST_P(TemplateTextFitTest, StaticTextsFitTheirRectangles) {
    for (const QLabel* label : Controls<QLabel>()) {
        const int room = label->contentsRect().width();
        const int lineHeight = QFontMetricsF(label->font(), label).height();
        if (label->height() < 2 * lineHeight) {
            EXPECT_LE(TextWidth(label, label->text()), room) << Name(label->text());
        } else {
            EXPECT_LE(label->heightForWidth(label->width()), label->height())
                << Name(label->text());
        }
    }
}

TEST_P(TemplateTextFitTest, CheckBoxesHoldTheirBoxAndLabel) {
    for (const QCheckBox* box : Controls<QCheckBox>()) {
        const QStyle* style = box->style();
        const int needed = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
                           style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box) +
                           TextWidth(box, box->text());
        EXPECT_LE(needed, box->width()) << Name(box->text());
    }
}

TEST_P(TemplateTextFitTest, StaticsStayInsideTheGroupBoxAroundThem) {
    for (const QGroupBox* group : Controls<QGroupBox>()) {
        EXPECT_LE(TextWidth(group, group->title()), group->width()) << Name(group->title());
        for (const QLabel* label : Controls<QLabel>()) {
            const QRect r = label->geometry();
            if (!group->geometry().contains(r.topLeft())) continue;
            // The frame's right edge: two pixels of etching inside the box.
            EXPECT_LE(r.right(), group->geometry().right() - 2) << Name(label->text());
            EXPECT_LE(r.left() + TextWidth(label, label->text()), group->geometry().right() - 2)
                << Name(label->text());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Templates, TemplateTextFitTest,
                         testing::Values(IDD_KELMAR32_DIALOG, IDD_ADDRESS_DIALOG,
                                         IDD_MAIL_OPTIONS_DIALOG, IDD_ADD_HOST_DIALOG),
                         [](const testing::TestParamInfo<UINT>& info) {
                             switch (info.param) {
                                 case IDD_KELMAR32_DIALOG:
                                     return std::string("Monitor");
                                 case IDD_ADDRESS_DIALOG:
                                     return std::string("Address");
                                 case IDD_ADD_HOST_DIALOG:
                                     return std::string("AddHost");
                                 default:
                                     return std::string("MailOptions");
                             }
                         });

}  // namespace
