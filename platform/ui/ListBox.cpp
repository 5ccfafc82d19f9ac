#include "platform/ui/ListBox.h"

#include "platform/ui/qt/ListBoxWidget.h"

namespace {
QString ToQString(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
}  // namespace

ListBoxWidget* CListBox::List() const { return dynamic_cast<ListBoxWidget*>(m_widget); }

int CListBox::AddString(const std::string& text) {
    return List() ? List()->AddString(ToQString(text)) : LB_ERR;
}

int CListBox::InsertString(int index, const std::string& text) {
    return List() ? List()->InsertString(index, ToQString(text)) : LB_ERR;
}

int CListBox::DeleteString(int index) { return List() ? List()->DeleteString(index) : LB_ERR; }

void CListBox::ResetContent() {
    if (List()) List()->ResetContent();
}

int CListBox::GetCount() const { return List() ? List()->Count() : LB_ERR; }

int CListBox::GetText(int index, std::string& text) const {
    if (List() == nullptr || index < 0 || index >= List()->Count()) return LB_ERR;
    text = List()->Text(index).toStdString();
    return static_cast<int>(text.size());
}

std::string CListBox::GetText(int index) const {
    std::string text;
    GetText(index, text);
    return text;
}

int CListBox::GetTextLen(int index) const {
    std::string text;
    return GetText(index, text);
}

int CListBox::GetCurSel() const { return List() ? List()->CurSel() : LB_ERR; }

int CListBox::SetCurSel(int index) { return List() ? List()->SetCurSel(index) : LB_ERR; }

int CListBox::GetItemHeight() const { return List() ? List()->ItemHeight() : LB_ERR; }

int CListBox::GetItemRect(int index, CRect* rect) const {
    if (List() == nullptr || rect == nullptr) return LB_ERR;
    const QRect r = List()->ItemRect(index);
    *rect = CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    return 0;
}
