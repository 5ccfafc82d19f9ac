// The real message box: its buttons, their answers and the default button.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/base/MessageBox.h"

namespace {

// Each case names the flags passed to PresentMessageBox, the text of the button the scheduled
// handler clicks, the answer the call must return, the button texts the box must show in any
// order, and the text of its default button.
struct BoxCase {
    const char* name;
    UINT type;
    const char* press;  // text of the button pressed; nullptr: Escape
    int answer;
    std::vector<QString> buttons;
    const char* defaultButton;
};

class MessageBoxTest : public testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxTest, ButtonsAnswerAndDefault) {
    const BoxCase& c = GetParam();
    std::vector<QString> seen;
    QString seenDefault;
    // PresentMessageBox does not return until the box closes, so this zero-delay shot runs inside
    // the box's modal loop, reads the live box and then closes it.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* b : box->buttons()) seen.push_back(b->text());
        if (box->defaultButton()) seenDefault = box->defaultButton()->text();
        for (QAbstractButton* b : box->buttons()) {
            // The button whose text matches press is clicked; with press null or no match, Escape
            // is sent, and its answer differs by case (IDOK for MB_OK, IDCANCEL for MB_OKCANCEL).
            if (c.press && b->text() == QString::fromUtf8(c.press)) {
                b->click();
                return;
            }
        }
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &escape);
    });
    EXPECT_EQ(PresentMessageBox({"text", "caption", c.type, nullptr}), c.answer);
    // Sorting both lists leaves the style's button order out of the comparison.
    std::sort(seen.begin(), seen.end());
    auto expected = c.buttons;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(seenDefault, QString::fromUtf8(c.defaultButton));
}

const QString kOk = QStringLiteral("OK");
// The cases press this button by its text, so the box must carry this Japanese label.
const QString kCancel = QString::fromUtf8("キャンセル");

INSTANTIATE_TEST_SUITE_P(
    Boxes, MessageBoxTest,
    testing::Values(
        BoxCase{"OkPressed", MB_OK, "OK", IDOK, {kOk}, "OK"},
        BoxCase{"OkEscape", MB_OK, nullptr, IDOK, {kOk}, "OK"},
        BoxCase{"QuestionOk", MB_OKCANCEL, "OK", IDOK, {kOk, kCancel}, "OK"},
        BoxCase{"QuestionCancel", MB_OKCANCEL, "キャンセル", IDCANCEL, {kOk, kCancel}, "OK"},
        BoxCase{"QuestionEscape", MB_OKCANCEL, nullptr, IDCANCEL, {kOk, kCancel}, "OK"}),
    [](const testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

}  // namespace
