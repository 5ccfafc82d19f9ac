// The history window's strip chart: loss as red bars up from the bottom
// (0 to 100 %), the mean round trip as a blue line over its own scale, spans
// without probes shaded, on white like the window's lists, with the scales
// and the range's ends written around it in the window's font.
#include <string>

#include "history/HistoryChart.h"
#include "monitor/HistoryDlg.h"
#include "platform/base/Clock.h"
#include "platform/base/UtcTime.h"

namespace {

constexpr COLORREF kBackground = RGB(255, 255, 255);
constexpr COLORREF kFrame = RGB(160, 160, 160);
constexpr COLORREF kGrid = RGB(200, 200, 200);
constexpr COLORREF kNoData = RGB(236, 236, 236);
constexpr COLORREF kLoss = RGB(224, 72, 72);
constexpr COLORREF kRtt = RGB(0, 0, 160);
constexpr COLORREF kText = RGB(0, 0, 0);
constexpr int kMargin = 4;

// A rectangle field by field (the analyser takes CRect's base for unset).
RECT Rect(int left, int top, int right, int bottom) {
    RECT r;
    r.left = left;
    r.top = top;
    r.right = right;
    r.bottom = bottom;
    return r;
}

// "2026/12/13 10:05": the local time of a range's end, to the minute.
std::string ShortTime(std::int64_t utc) {
    return FormatDateTime(LocalTimeOf(utc)).substr(0, 16);
}

void TextRightAligned(CDC& dc, int right, int y, const std::string& text) {
    dc.TextOut(right - dc.GetTextExtent(text).cx, y, text);
}

void DrawGrid(CDC& dc, const RECT& plot) {
    CPen grid(PS_DOT, 1, kGrid);
    CPen* old = dc.SelectObject(&grid);
    for (int quarter = 1; quarter < 4; ++quarter) {
        const int y = plot.bottom - (plot.bottom - plot.top) * quarter / 4;
        dc.MoveTo(plot.left, y);
        dc.LineTo(plot.right, y);
    }
    dc.SelectObject(old);
}

void DrawSeries(CDC& dc, const ChartGeometry& chart, const RECT& plot) {
    CBrush noData(kNoData);
    for (const ChartSpan& span : chart.noData) {
        const RECT r = Rect(span.left, plot.top, span.right, plot.bottom);
        dc.FillRect(&r, &noData);
    }
    DrawGrid(dc, plot);
    CBrush loss(kLoss);
    for (const ChartBar& bar : chart.lossBars) {
        const RECT r = Rect(bar.left, bar.top, bar.right, plot.bottom);
        dc.FillRect(&r, &loss);
    }
    CPen rtt(PS_SOLID, 2, kRtt);
    CPen* old = dc.SelectObject(&rtt);
    for (const std::vector<ChartPixel>& line : chart.rttLines) {
        std::vector<CPoint> points;
        points.reserve(line.size());
        for (const ChartPixel& p : line) points.push_back({p.x, p.y});
        dc.Polyline(points.data(), static_cast<int>(points.size()));
    }
    dc.SelectObject(old);
    CBrush dot(kRtt);
    for (const ChartPixel& p : chart.rttDots) {
        const RECT r = Rect(p.x - 1, p.y - 1, p.x + 2, p.y + 2);
        dc.FillRect(&r, &dot);
    }
}

}  // namespace

void CHistoryDlg::DrawChart(CDC& dc, const RECT& rect) {
    CBrush background(kBackground);
    dc.FillRect(&rect, &background);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kText);
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    const int left = rect.left + kMargin;
    const int top = rect.top + tm.tmHeight + kMargin;
    const int right = rect.right - kMargin;
    const int bottom = rect.bottom - tm.tmHeight - kMargin;
    const RECT plot = Rect(left, top, right, bottom);
    const ChartGeometry chart = LayOutChart(m_series, left, top, right, bottom);
    DrawSeries(dc, chart, plot);
    CBrush frame(kFrame);
    dc.FrameRect(&plot, &frame);

    const int labels = rect.top + kMargin / 2;
    dc.SetTextColor(kLoss);
    dc.TextOut(plot.left, labels, "損失 0–100 %");
    dc.SetTextColor(kRtt);
    TextRightAligned(dc, plot.right, labels,
                     "応答時間 0–" + std::to_string(chart.rttScaleMs) + " ms");
    dc.SetTextColor(kText);
    const int ends = plot.bottom + kMargin / 2;
    dc.TextOut(plot.left, ends, ShortTime(m_series.from));
    TextRightAligned(dc, plot.right, ends, ShortTime(m_series.to));
    if (m_series.buckets.empty()) {
        const std::string text = "この期間のデータはありません";
        const CSize size = dc.GetTextExtent(text);
        dc.TextOut(left + (right - left - size.cx) / 2, top + (bottom - top - size.cy) / 2, text);
    }
}
