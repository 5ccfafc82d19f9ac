/*
 * Forwards each list box call to the attached ListBoxWidget, converting text between UTF-8 and
 * QString. Without that widget, calls do nothing or return LB_ERR, and GetText returns an empty
 * string.
 */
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
    // The index is checked here, so the widget's Text only ever sees a valid index.
    if (List() == nullptr || index < 0 || index >= List()->Count()) return {};
    return ToUtf8(List()->Text(index));
}

int CListBox::GetCurSel() const {
    return List() ? List()->CurSel() : LB_ERR;
}

int CListBox::SetCurSel(int index) {
    return List() ? List()->SetCurSel(index) : LB_ERR;
}

void CListBox::SetItemToolTip(int index, LONG left, LONG right, const std::string& text) {
    if (List() != nullptr) List()->SetItemTip(index, left, right, ToQString(text));
}

void CListBox::SetItemButtons(const std::string& text) {
    if (List() != nullptr) List()->SetItemButtons(ToQString(text));
}

int CListBox::ItemFromScreenPoint(CPoint point) const {
    if (List() == nullptr) return LB_ERR;
    // Any negative result from the widget, meaning no item, becomes LB_ERR.
    const int item = List()->ItemAtScreenPoint(QPoint(point.x, point.y));
    return item >= 0 ? item : LB_ERR;
}

void CListBox::SetRedraw(BOOL redraw) {
    // Any non-FALSE value counts as true.
    if (List()) List()->SetRedraw(redraw != FALSE);
}
