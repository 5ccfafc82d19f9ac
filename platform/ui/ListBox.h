// List boxes: plain, sorted, or owner-drawn with a fixed item height.
#pragma once

#include <string>

#include "platform/ui/Point.h"
#include "platform/ui/Wnd.h"

class ListBoxWidget;

class CListBox : public CWnd {
public:
    int AddString(const std::string& text);  // sorted lists insert in text order
    void ResetContent();
    int GetCount() const;
    std::string GetText(int index) const;  // empty for a bad index
    int GetCurSel() const;
    // Selects the item (none for -1) without a selection-change notification;
    // LB_ERR for a bad index.
    int SetCurSel(int index);
    // The tip shown while the pointer rests on item index between the client
    // x coordinates left and right; an empty text removes the item's tip.
    // Tips go with their items when the list is emptied.
    void SetItemToolTip(int index, LONG left, LONG right, const std::string& text);
    // FALSE: the items added or removed are not painted one by one (many at
    // once); TRUE paints the list as it then stands.
    void SetRedraw(BOOL redraw);
    // From now on every item has a small push button with this text at the
    // right of its line (an empty text: none). A click selects the item, as
    // the operator's click on it does, then raises LBN_ITEMBUTTON. The
    // buttons take no focus: the keyboard way is the dialog's own.
    void SetItemButtons(const std::string& text);
    // The item under a point of the screen, LB_ERR when none is.
    int ItemFromScreenPoint(CPoint point) const;

private:
    ListBoxWidget* List() const;
};
