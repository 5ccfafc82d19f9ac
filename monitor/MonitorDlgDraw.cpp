// Owner drawing of the column header and of the results list's lines: each
// tab-ended field of a line starts at the left edge of its header column. An
// IPv6 address wider than the first column is shortened in its middle, and
// the list shows it whole in a tip over that column.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "monitor/MonitorDlg.h"
#include "monitor/ResultHeader.h"
#include "platform/text/Cp932.h"
#include "res/Resource.h"

namespace {
constexpr COLORREF kLineColour = RGB(255, 255, 255);
constexpr COLORREF kSelectedLineColour = RGB(255, 207, 207);  // 0xCFCFFF
constexpr std::size_t kLineBufferSize = 256;
constexpr LONG kFieldIndent = 5;
constexpr const char* kEllipsis = "…";

// The first field of a line with more fields: a results line's address. Only
// an IPv6 one has a ":" (banners and error lines have a single field).
bool IsIPv6AddressField(int column, std::string_view field, bool bMoreFields) {
    return column == 0 && bMoreFields && field.find(':') != std::string_view::npos &&
           std::all_of(field.begin(), field.end(),
                       [](char c) { return c > ' ' && static_cast<unsigned char>(c) < 0x7F; });
}

// The text with as many characters from both ends as fit the width around an
// ellipsis, the front keeping the odd one; the text itself when it fits.
std::string ElideMiddle(const CDC& dc, const std::string& text, LONG width) {
    if (dc.GetTextExtent(text).cx <= width) return text;
    for (std::size_t kept = text.size(); kept-- > 0;) {
        const std::size_t front = (kept + 1) / 2;
        std::string shown = text.substr(0, front) + kEllipsis + text.substr(text.size() - kept / 2);
        if (dc.GetTextExtent(shown).cx <= width) return shown;
    }
    return kEllipsis;
}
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
    std::string tip;
    for (std::size_t tab = line.find('\t'); tab != std::string::npos;
         start = tab + 1, tab = line.find('\t', start)) {
        // Refilling to the right edge cuts off what the last field drew past
        // its column.
        const RECT rest{dis.rcItem.left + x, dis.rcItem.top, dis.rcItem.right, dis.rcItem.bottom};
        dc->FillRect(&rest, &brush);
        const LONG width = g_wndResultHeader.GetItemWidth(column);
        std::string field = line.substr(start, tab - start);
        if (IsIPv6AddressField(column, field, line.find('\t', tab + 1) != std::string::npos)) {
            // Up to one pixel before the next column, whose text starts further in.
            std::string shown = ElideMiddle(*dc, field, width - kFieldIndent - 1);
            if (shown != field) tip = std::exchange(field, std::move(shown));
        }
        dc->TextOut(dis.rcItem.left + x + kFieldIndent, dis.rcItem.top + 3, field);
        x += width;
        ++column;
    }
    // The address column's tip: the whole address, or none when it fits.
    m_listResults.SetItemToolTip(static_cast<int>(dis.itemID), dis.rcItem.left,
                                 dis.rcItem.left + g_wndResultHeader.GetItemWidth(0), tip);
    brush.DeleteObject();
}
