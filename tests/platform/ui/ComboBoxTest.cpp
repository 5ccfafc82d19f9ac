// The drop-down list's items and selection, as the template builds it.
#include <gtest/gtest.h>

#include <QComboBox>

#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "res/Resource.h"

namespace {

// Builds the options dialog from its template and attaches the security drop-down; the control
// starts with no items and no selection.
TEST(ComboBoxTest, ItemsAndSelection) {
    CDialog dlg(IDD_MAIL_OPTIONS_DIALOG);
    dlg.CreateForTesting();
    CComboBox combo;
    combo.Attach(dlg.GetControlWidget(IDC_SMTP_SECURITY), IDC_SMTP_SECURITY);
    // The null check shows the template made a QComboBox, so item texts can be read from the
    // widget directly.
    auto* widget = qobject_cast<QComboBox*>(combo.GetWidget());
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->count(), 0);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    EXPECT_EQ(combo.AddString("a"), 0);
    EXPECT_EQ(combo.AddString("b"), 1);
    EXPECT_EQ(widget->itemText(1), QString("b"));
    EXPECT_EQ(combo.SetCurSel(1), 1);
    EXPECT_EQ(combo.GetCurSel(), 1);
    // Index 2 is past the two items: it fails with CB_ERR and also clears the earlier selection.
    EXPECT_EQ(combo.SetCurSel(2), CB_ERR);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    dlg.DestroyForTesting();
}

}  // namespace
