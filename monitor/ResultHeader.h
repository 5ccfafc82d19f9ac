// The column header over the results list: "IP", "Byte", "Time", "TTL",
// owner-drawn, with widths counted in the system font's average character
// width.
#pragma once

#include "platform/ui/Dc.h"
#include "platform/ui/HeaderCtrl.h"
#include "platform/ui/ListBox.h"

class CResultHeader : public CHeaderCtrl {
public:
    CResultHeader();
    ~CResultHeader() override;

    // Creates the header over the list, h + 5 pixels high and as wide as it,
    // h being the character height of a drawing context got for the list,
    // which holds the system font, not the list's own.
    void CreateAbove(CWnd* parent, CListBox* list, UINT id);
    // An owner-drawn item of width chars x the average character width.
    int InsertColumn(int index, const char* title, int chars);
    // The same, as wide as the title and two more characters.
    int InsertColumnFit(int index, const char* title);
    int GetItemWidth(int index);
    // The item's title, at most capacity bytes with the terminating zero.
    void GetItemText(int index, char* buffer, int capacity);

private:
    HDITEM m_item;
    TEXTMETRIC m_tm;
    COLORREF m_colour;
    int m_nReserved;
};

extern CResultHeader g_wndResultHeader;
