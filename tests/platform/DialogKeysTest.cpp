// The dialog manager's keys and close box: Enter raises the focused push
// button, else the default push button (nothing when it is disabled), else
// IDOK; Escape and the close box raise IDCANCEL unless the Cancel button is
// there and disabled.
#include <gtest/gtest.h>

#include <ostream>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "platform/ui/DialogKeysScope.h"
#include "tests/platform/WindowTestDialog.h"

namespace {

using Events = std::vector<std::string>;

// The four ways the test drives the dialog; kCloseBox closes the window itself instead of sending
// a key.
enum class Act { kEnter, kKeypadEnter, kEscape, kCloseBox };

// One parameterised case: a template registered by RegisterWindowTestTemplates, the control to
// focus, the act, and the events the dialog must record after it, in order.
struct KeyCase {
    const char* name;
    UINT templateId;
    int focusId;
    Act act;
    Events expected;
    int endCode;  // 0: the dialog stays open
};

// Lets googletest print a failing case by its name instead of its raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

// Focus is set first so the key goes to that control, so focusId must name a control in the
// template. Keypad Enter is sent as Key_Enter with KeypadModifier, which is distinct from
// Key_Return.
void Perform(CDialog& dlg, const KeyCase& c) {
    QWidget* focus = dlg.GetControlWidget(c.focusId);
    focus->setFocus();
    switch (c.act) {
        case Act::kEnter:
            QTest::keyClick(focus, Qt::Key_Return);
            break;
        case Act::kKeypadEnter:
            QTest::keyClick(focus, Qt::Key_Enter, Qt::KeypadModifier);
            break;
        case Act::kEscape:
            QTest::keyClick(focus, Qt::Key_Escape);
            break;
        case Act::kCloseBox:
            dlg.GetWidget()->close();
            break;
    }
}

// A clicked push button records BN_CLICKED with its id and leaves the dialog open, with end code
// 0. An empty expected list means the act must record nothing at all.
const KeyCase kKeyCases[] = {
    {"EnterInEditWithoutDefaultButtonRaisesIdok",
     kPlainTemplate,
     kEditA,
     Act::kEnter,
     {"OnOK"},
     IDOK},
    {"KeypadEnterInEditRaisesIdok", kPlainTemplate, kEditB, Act::kKeypadEnter, {"OnOK"}, IDOK},
    {"EnterInCheckBoxRaisesIdok", kPlainTemplate, kCheck, Act::kEnter, {"OnOK"}, IDOK},
    {"EnterInListRaisesIdok", kPlainTemplate, kList, Act::kEnter, {"OnOK"}, IDOK},
    {"EnterOnFocusedPushButtonClicksIt",
     kPlainTemplate,
     kPushX,
     Act::kEnter,
     {"BN_CLICKED 104"},
     0},
    {"EnterOnFocusedCancelButtonCancels",
     kPlainTemplate,
     IDCANCEL,
     Act::kEnter,
     {"OnCancel"},
     IDCANCEL},
    {"EnterInEditClicksDefaultButton",
     kDefaultButtonTemplate,
     kEditA,
     Act::kEnter,
     {"BN_CLICKED 106"},
     0},
    {"EnterOnOtherPushButtonClicksThatButton",
     kDefaultButtonTemplate,
     kPushX,
     Act::kEnter,
     {"BN_CLICKED 104"},
     0},
    {"EnterWithDisabledDefaultButtonDoesNothing",
     kDisabledDefaultTemplate,
     kEditA,
     Act::kEnter,
     {},
     0},
    {"EscapeCancels", kPlainTemplate, kEditA, Act::kEscape, {"OnCancel"}, IDCANCEL},
    {"EscapeOnPushButtonCancels", kPlainTemplate, kPushX, Act::kEscape, {"OnCancel"}, IDCANCEL},
    {"EscapeWithoutCancelButtonCancels",
     kNoCancelTemplate,
     kEditA,
     Act::kEscape,
     {"OnCancel"},
     IDCANCEL},
    {"EscapeWithDisabledCancelButtonDoesNothing",
     kDisabledCancelTemplate,
     kEditA,
     Act::kEscape,
     {},
     0},
    {"CloseBoxCancels", kPlainTemplate, kEditA, Act::kCloseBox, {"OnCancel"}, IDCANCEL},
    {"CloseBoxWithoutCancelButtonCancels",
     kNoCancelTemplate,
     kEditA,
     Act::kCloseBox,
     {"OnCancel"},
     IDCANCEL},
    {"CloseBoxWithDisabledCancelButtonDoesNothing",
     kDisabledCancelTemplate,
     kEditA,
     Act::kCloseBox,
     {},
     0},
};

class DialogKeysTest : public testing::TestWithParam<KeyCase> {
protected:
    void SetUp() override { RegisterWindowTestTemplates(); }
};

// The first Take throws away what creation recorded, so the comparison sees only the act's events.
TEST_P(DialogKeysTest, RaisesTheRightCommandOnce) {
    const KeyCase& c = GetParam();
    CRecordingDlg dlg(c.templateId);
    dlg.CreateForTesting();
    ASSERT_NE(dlg.GetWidget(), nullptr);
    dlg.Take();
    Perform(dlg, c);
    EXPECT_EQ(dlg.Take(), c.expected);
    EXPECT_EQ(dlg.IsEnded(), c.endCode != 0);
    // An ended dialog is hidden, but its widget still exists at this point; DestroyForTesting at
    // the end removes it.
    if (c.endCode != 0) {
        EXPECT_EQ(dlg.EndCode(), c.endCode);
        EXPECT_FALSE(dlg.GetWidget()->isVisible());
    } else {
        EXPECT_TRUE(dlg.GetWidget()->isVisible());
    }
    dlg.DestroyForTesting();
}

// Names each instance after its case; googletest requires these names to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DialogKeysTest, testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same keys through a real modal run: DoModal returns the end code.
TEST(DialogModalTest, EscapeEndsDoModalWithCancel) {
    RegisterWindowTestTemplates();
    CRecordingDlg dlg(kPlainTemplate);
    // A zero-delay timer fires once DoModal's event loop is running, so the key arrives inside the
    // modal run.
    QTimer::singleShot(0,
                       [&dlg] { QTest::keyClick(dlg.GetControlWidget(kEditA), Qt::Key_Escape); });
    // Ends a run the keys failed to end, so a fault can't hang the test.
    QTimer guard;
    guard.setSingleShot(true);
    // -99 differs from IDCANCEL, so a run ended by the guard fails the check below instead of
    // passing.
    QObject::connect(&guard, &QTimer::timeout, [&dlg] { dlg.EndDialog(-99); });
    guard.start(5000);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.events, Events{"OnCancel"});
    // Once DoModal returns, the window and its controls are gone.
    EXPECT_EQ(dlg.GetWidget(), nullptr);
    EXPECT_EQ(dlg.GetControlWidget(kEditA), nullptr);
}

TEST(DialogModalTest, EndDialogDuringInitialisationEndsWithoutARun) {
    RegisterWindowTestTemplates();
    struct EndingDlg : CRecordingDlg {
        EndingDlg() : CRecordingDlg(kPlainTemplate) {}
        // The base OnInitDialog runs first so the recording set-up happens. EndDialog then ends
        // the dialog before any event loop starts, and DoModal returns its code.
        BOOL OnInitDialog() override {
            CRecordingDlg::OnInitDialog();
            EndDialog(42);
            return TRUE;
        }
    } dlg;
    EXPECT_EQ(dlg.DoModal(), 42);
}

TEST(DialogModalTest, DialogKeysAreIgnoredWhileAPumpHasThemOff) {
    RegisterWindowTestTemplates();
    CRecordingDlg dlg(kPlainTemplate);
    dlg.CreateForTesting();
    dlg.Take();
    QWidget* edit = dlg.GetControlWidget(kEditA);
    {
        // Keys are off only for this scope, and leaving it restores them, which is checked below.
        // Tab is ignored as well, so focus stays on the edit.
        const DialogKeysScope keysOff(false);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClick(edit, Qt::Key_Escape);
        QTest::keyClick(edit, Qt::Key_Tab);
    }
    EXPECT_TRUE(DialogKeysScope::Enabled());
    EXPECT_TRUE(dlg.Take().empty());
    EXPECT_FALSE(dlg.IsEnded());
    EXPECT_EQ(dlg.GetWidget()->focusWidget(), edit);
    dlg.DestroyForTesting();
}

}  // namespace
