/*
 * Each call reaches the widget through Combo(), which is null for a widget that is no QComboBox;
 * every method then returns CB_ERR.
 */
#include "platform/ui/ComboBox.h"

#include <QComboBox>

#include "platform/ui/qt/QtText.h"

QComboBox* CComboBox::Combo() const {
    return qobject_cast<QComboBox*>(m_widget);
}

int CComboBox::AddString(const std::string& text) {
    if (Combo() == nullptr) return CB_ERR;
    Combo()->addItem(ToQString(text));
    // addItem appends, so the new item is the last one.
    return Combo()->count() - 1;
}

int CComboBox::GetCurSel() const {
    return Combo() ? Combo()->currentIndex() : CB_ERR;
}

int CComboBox::SetCurSel(int index) {
    if (Combo() == nullptr) return CB_ERR;
    const bool valid = index >= 0 && index < Combo()->count();
    // Example: with 3 items, index 3 picks none and returns CB_ERR.
    Combo()->setCurrentIndex(valid ? index : -1);
    return valid ? index : CB_ERR;
}
