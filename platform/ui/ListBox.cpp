#include "platform/ui/ListBox.h"

#include "platform/ui/qt/ListBoxWidget.h"
#include "platform/ui/qt/QtText.h"

ListBoxWidget* CListBox::List() const {
    return dynamic_cast<ListBoxWidget*>(m_widget);
}

int CListBox::AddString(const std::string& text) {
    return List() ? List()->AddString(ToQString(text)) : LB_ERR;
}

void CListBox::ResetContent() {
    if (List()) List()->ResetContent();
}

int CListBox::GetCount() const {
    return List() ? List()->Count() : LB_ERR;
}

std::string CListBox::GetText(int index) const {
    if (List() == nullptr || index < 0 || index >= List()->Count()) return {};
    return ToUtf8(List()->Text(index));
}

int CListBox::GetCurSel() const {
    return List() ? List()->CurSel() : LB_ERR;
}

void CListBox::SetItemToolTip(int index, LONG left, LONG right, const std::string& text) {
    if (List() != nullptr) List()->SetItemTip(index, left, right, ToQString(text));
}
