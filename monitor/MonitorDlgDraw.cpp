// Owner drawing of the column header and of the results list's lines: each
// tab-ended field of a line starts at the left edge of its header column.
#include <cstring>
#include <string_view>

#include "monitor/MonitorDlg.h"
#include "monitor/ResultHeader.h"
#include "platform/text/Cp932.h"
#include "res/Resource.h"

namespace {
constexpr COLORREF kLineColour = RGB(255, 255, 255);
constexpr COLORREF kSelectedLineColour = RGB(255, 207, 207);  // 0xCFCFFF
constexpr std::size_t kLineBufferSize = 256;
}  // namespace

void CMonitorDlg::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct) {
    if (lpDrawItemStruct == nullptr) return;
    if (static_cast<UINT>(nIDCtl) == IDC_RESULT_HEADER)
        DrawHeaderItem(*lpDrawItemStruct);
    else if (nIDCtl == IDC_RESULT_LIST)
        DrawResultLine(*lpDrawItemStruct);
}

void CMonitorDlg::DrawHeaderItem(const DRAWITEMSTRUCT& dis) {
    char title[kLineBufferSize];
    g_wndResultHeader.GetItemText(static_cast<int>(dis.itemID), title, sizeof title);
    // The list redraws with the header's current widths.
    m_listResults.Invalidate(FALSE);
    CDC::FromHandle(dis.hDC)->TextOut(dis.rcItem.left + 4, dis.rcItem.top + 4, title);
}

void CMonitorDlg::DrawResultLine(const DRAWITEMSTRUCT& dis) {
    CDC* dc = CDC::FromHandle(dis.hDC);
    const COLORREF colour = dis.itemState & ODS_SELECTED ? kSelectedLineColour : kLineColour;
    dc->SetBkColor(colour);
    CBrush brush(colour);
    dc->FillRect(&dis.rcItem, &brush);
    // A request for no item (an empty list taking the focus) reads no line.
    if (dis.itemID == static_cast<UINT>(-1)) return;
    const std::string line =
        CutToCp932Bytes(m_listResults.GetText(static_cast<int>(dis.itemID)), kLineBufferSize - 1);
    LONG x = 0;
    int column = 0;
    std::size_t start = 0;
    for (std::size_t tab = line.find('\t'); tab != std::string::npos;
         start = tab + 1, tab = line.find('\t', start)) {
        // Refilling to the right edge cuts off what the last field drew past
        // its column.
        const RECT rest{dis.rcItem.left + x, dis.rcItem.top, dis.rcItem.right, dis.rcItem.bottom};
        dc->FillRect(&rest, &brush);
        dc->TextOut(dis.rcItem.left + x + 5, dis.rcItem.top + 3, line.substr(start, tab - start));
        x += g_wndResultHeader.GetItemWidth(column++);
    }
    brush.DeleteObject();
}
