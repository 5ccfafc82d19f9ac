// List boxes: plain, sorted, or owner-drawn with a fixed item height.
#pragma once

#include <string>

#include "platform/ui/Wnd.h"

class ListBoxWidget;

class CListBox : public CWnd {
public:
    int AddString(const std::string& text);  // sorted lists insert in text order
    void ResetContent();
    int GetCount() const;
    std::string GetText(int index) const;  // empty for a bad index
    int GetCurSel() const;
    // The tip shown while the pointer rests on item index between the client
    // x coordinates left and right; an empty text removes the item's tip.
    // Tips go with their items when the list is emptied.
    void SetItemToolTip(int index, LONG left, LONG right, const std::string& text);

private:
    ListBoxWidget* List() const;
};
