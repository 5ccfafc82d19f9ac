/*
 * Creates the header control that sits above the result list and adds owner-drawn columns to it.
 * Column widths in pixels come from the text metrics that CreateAbove stores in m_tm, so
 * CreateAbove must run before any InsertColumn. m_item is one scratch HDITEM that every insert and
 * query reuses.
 */
#include "monitor/ResultHeader.h"

#include <cstring>

#include "platform/base/DialogTemplate.h"

CResultHeader g_wndResultHeader;

CResultHeader::CResultHeader() : m_item(), m_tm(), m_colour(RGB(207, 207, 207)), m_nReserved(0) {}

CResultHeader::~CResultHeader() {
    m_nReserved = 0;
}

void CResultHeader::CreateAbove(CWnd* parent, CListBox* list, UINT id) {
    CClientDC dc(list);
    dc.GetTextMetrics(&m_tm);
    CRect r;
    list->GetRectInParent(&r);
    // With tmHeight 16 and a list top at 100, the header spans y 79 to 100, 21 pixels high.
    const LONG h = m_tm.tmHeight;
    // Right over the list, in the parent's client coordinates.
    const CRect rect(r.left, r.top - h - 5, r.right, r.top);
    Create(WS_CHILD | WS_VISIBLE | HDS_BUTTONS, rect, parent, id);
}

int CResultHeader::InsertColumn(int index, const char* title, int chars) {
    m_item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
    // For example, 6 characters at an average width of 7 give 42 pixels.
    m_item.cxy = chars * m_tm.tmAveCharWidth;
    m_item.pszText = const_cast<char*>(title);
    m_item.cchTextMax = static_cast<int>(std::strlen(title));
    m_item.fmt = HDF_OWNERDRAW;
    return InsertItem(index, &m_item);
}

int CResultHeader::InsertColumnFit(int index, const char* title) {
    // "TTL" becomes 5 characters, or 35 pixels at an average width of 7.
    return InsertColumn(index, title, static_cast<int>(std::strlen(title)) + 2);
}

int CResultHeader::GetItemWidth(int index) {
    m_item.mask = HDI_WIDTH;
    // Zeroed first, so a failed GetItem returns width 0.
    m_item.cxy = 0;
    GetItem(index, &m_item);
    return m_item.cxy;
}

void CResultHeader::GetItemText(int index, char* buffer, int capacity) {
    if (buffer == nullptr || capacity <= 0) return;
    // The buffer is emptied first, so the caller gets an empty string if GetItem fills nothing in.
    buffer[0] = '\0';
    m_item.mask = HDI_TEXT;
    m_item.pszText = buffer;
    m_item.cchTextMax = capacity;
    GetItem(index, &m_item);
}
