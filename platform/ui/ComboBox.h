// Drop-down lists (CBS_DROPDOWNLIST): the operator picks one of the items
// and cannot type.
#pragma once

#include <string>

#include "platform/ui/Wnd.h"

class QComboBox;

inline constexpr int CB_ERR = -1;
// Raised when the operator picks another item (not when the program does).
inline constexpr UINT CBN_SELCHANGE = 1;

class CComboBox : public CWnd {
public:
    int AddString(const std::string& text);  // the new item's index
    int GetCurSel() const;                   // CB_ERR when none is picked
    int SetCurSel(int index);                // CB_ERR (and none picked) for a bad index

private:
    QComboBox* Combo() const;
};
