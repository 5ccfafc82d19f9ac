// The header control: button-like items with widths the operator can drag.
#pragma once

#include <string>

#include "platform/ui/Wnd.h"

inline constexpr UINT HDI_WIDTH = 0x0001;
inline constexpr UINT HDI_TEXT = 0x0002;
inline constexpr UINT HDI_FORMAT = 0x0004;
inline constexpr int HDF_STRING = 0x4000;
inline constexpr int HDF_OWNERDRAW = 0x8000;

struct HDITEM {
    UINT mask = 0;
    int cxy = 0;
    char* pszText = nullptr;  // UTF-8
    void* hbm = nullptr;
    int cchTextMax = 0;
    int fmt = 0;
    LPARAM lParam = 0;
    int iImage = 0;
    int iOrder = 0;
};

class HeaderWidget;

class CHeaderCtrl : public CWnd {
public:
    // Creates the control as a child of parent at rect (parent client
    // coordinates) with the identifier; its owner-draw requests go to parent.
    BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
    int InsertItem(int index, HDITEM* item);
    // A title comes with its terminating zero, cut to cchTextMax - 1 bytes
    // before a character that doesn't fit whole.
    BOOL GetItem(int index, HDITEM* item) const;

private:
    HeaderWidget* Header() const;
    UINT m_ctrlId = 0;
};
