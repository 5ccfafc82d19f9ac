// Drawing for owner-drawn controls and painting: rectangles, solid brushes,
// text metrics and a drawing context over a Qt painter.
#pragma once

#include <string>

#include "platform/base/WinTypes.h"
#include "platform/ui/MessageMap.h"
#include "platform/ui/Point.h"

class QPainter;
class QFont;

struct RECT {
    LONG left = 0, top = 0, right = 0, bottom = 0;
};

struct CRect : RECT {
    CRect() = default;
    CRect(LONG l, LONG t, LONG r, LONG b) : RECT{l, t, r, b} {}
    LONG Width() const { return right - left; }
    LONG Height() const { return bottom - top; }
};

struct CSize {
    LONG cx = 0;
    LONG cy = 0;
};

struct TEXTMETRIC {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
};

class CBrush {
public:
    CBrush() = default;
    explicit CBrush(COLORREF colour) : m_colour(colour), m_created(true) {}
    BOOL DeleteObject();
    COLORREF GetColour() const { return m_colour; }

private:
    COLORREF m_colour = 0;
    bool m_created = false;
};

inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DOT = 2;

// A pen for lines: solid or dotted, its width in pixels (0 draws one pixel
// wide, as 1 does).
class CPen {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF colour)
        : m_style(style), m_width(width), m_colour(colour) {}
    int GetStyle() const { return m_style; }
    int GetWidth() const { return m_width; }
    COLORREF GetColour() const { return m_colour; }

private:
    int m_style = PS_SOLID;
    int m_width = 1;
    COLORREF m_colour = 0;
};

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// A drawing context. Text is drawn in the context's font and text colour
// (black at first) on its background colour: opaque, as the platform's
// default mode, or transparent. Lines are drawn with the selected pen, a
// one-pixel black one at first.
class CDC {
public:
    CDC(QPainter* painter, const QFont& font);
    ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    static CDC* FromHandle(HDC hdc) { return hdc; }
    HDC GetSafeHdc() { return this; }

    COLORREF SetBkColor(COLORREF colour);
    void FillRect(const RECT* rect, CBrush* brush);
    BOOL TextOut(int x, int y, const std::string& text);
    // The width and height TextOut fills for the text in this context's font.
    CSize GetTextExtent(const std::string& text) const;
    BOOL GetTextMetrics(TEXTMETRIC* metrics) const;
    BOOL DrawIcon(int x, int y, HICON icon);

    COLORREF SetTextColor(COLORREF colour);
    int SetBkMode(int mode);  // the previous mode
    // The pen selected before; nullptr for the context's own first pen.
    CPen* SelectObject(CPen* pen);
    CPoint MoveTo(int x, int y);  // the previous current position
    // A line from the current position to (x, y), which becomes current; the
    // end point itself is not drawn.
    BOOL LineTo(int x, int y);
    // Lines joining the points in turn; the current position stays.
    BOOL Polyline(const CPoint* points, int count);
    // A frame one pixel wide along the inside of the rectangle.
    void FrameRect(const RECT* rect, CBrush* brush);

protected:
    void ApplyPen();

    QPainter* m_painter;  // none: a context for metrics only
    QFont* m_font;
    COLORREF m_bk = RGB(255, 255, 255);
    COLORREF m_text = RGB(0, 0, 0);
    int m_bkMode = OPAQUE;
    CPen m_defaultPen;
    CPen* m_pen = nullptr;
    CPoint m_position;
};

// A context on a window outside painting, for metrics only. Like the
// platform's, it holds the default (system) font, not the window's.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
};

// The context of the paint request a window is answering (WM_PAINT).
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
};

inline constexpr UINT ODT_LISTBOX = 2;
inline constexpr UINT ODT_STATIC = 5;
inline constexpr UINT ODT_HEADER = 100;
inline constexpr UINT ODA_DRAWENTIRE = 0x0001;
inline constexpr UINT ODA_FOCUS = 0x0004;

typedef struct tagDRAWITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;  // (UINT)-1: no item
    UINT itemAction = 0;
    UINT itemState = 0;
    CWnd* hwndItem = nullptr;
    HDC hDC = nullptr;
    RECT rcItem{};
    std::uintptr_t itemData = 0;
} DRAWITEMSTRUCT, *LPDRAWITEMSTRUCT;
