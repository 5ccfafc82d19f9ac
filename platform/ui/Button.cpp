#include "platform/ui/Button.h"

#include <QCheckBox>

int CButton::GetCheck() const {
    const auto* box = qobject_cast<QCheckBox*>(m_widget);
    return box && box->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void CButton::SetCheck(int check) {
    // QCheckBox reports clicks only from the operator, as the platform does.
    if (auto* box = qobject_cast<QCheckBox*>(m_widget)) box->setChecked(check == BST_CHECKED);
}
