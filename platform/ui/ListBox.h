// List boxes: plain, sorted, or owner-drawn with a fixed item height.
#pragma once

#include <string>

#include "platform/ui/Wnd.h"

class ListBoxWidget;

class CListBox : public CWnd {
public:
    int AddString(const std::string& text);  // sorted lists insert in text order
    int InsertString(int index, const std::string& text);
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    int GetText(int index, std::string& text) const;  // LB_ERR for a bad index
    std::string GetText(int index) const;
    int GetTextLen(int index) const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetItemHeight() const;
    int GetItemRect(int index, CRect* rect) const;

private:
    ListBoxWidget* List() const;
};
