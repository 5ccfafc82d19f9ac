/*
 * Draws through a QPainter that may be null, as in CClientDC: drawing calls then do nothing or
 * return FALSE, while measuring uses only the owned font copy and still works. The setters only
 * record colours, mode, pen and position, returning the old value; each drawing call applies them
 * when it runs. CPaintDC takes the window's current painter and its widget's font.
 */
#include "platform/ui/Dc.h"

#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "platform/ui/Wnd.h"
#include "platform/ui/qt/QtRect.h"
#include "platform/ui/qt/QtText.h"
#include "platform/ui/qt/WindowLayer.h"

namespace {
// Only the red, green and blue channels are taken; the colour stays fully opaque.
QColor ToQColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Control characters would show as boxes; the platform draws nothing for them.
QString Printable(const std::string& text) {
    QString s = ToQString(text);
    // Each UTF-16 unit below 0x20 becomes a space, so TextOut and GetTextExtent measure the same
    // string.
    for (QChar& c : s)
        if (c.unicode() < 0x20) c = QLatin1Char(' ');
    return s;
}
}  // namespace

BOOL CBrush::DeleteObject() {
    // TRUE only for the first delete after creation; a second call gives FALSE.
    const BOOL was = m_created ? TRUE : FALSE;
    m_created = false;
    return was;
}

// The font is copied to the heap and owned here; the destructor frees it.
CDC::CDC(QPainter* painter, const QFont& font) : m_painter(painter), m_font(new QFont(font)) {}

CDC::~CDC() {
    delete m_font;
}

COLORREF CDC::SetBkColor(COLORREF colour) {
    return std::exchange(m_bk, colour);
}

void CDC::FillRect(const RECT* rect, CBrush* brush) {
    if (m_painter == nullptr || rect == nullptr || brush == nullptr) return;
    // Null painter, rectangle or brush: nothing is drawn and no error is reported.
    m_painter->fillRect(ToQRect(*rect), ToQColor(brush->GetColour()));
}

BOOL CDC::TextOut(int x, int y, const std::string& text) {
    if (m_painter == nullptr) return FALSE;
    const QString s = Printable(text);
    const QFontMetrics fm(*m_font);
    // Opaque mode: the text cell is filled with the background colour first.
    if (m_bkMode == OPAQUE)
        m_painter->fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), ToQColor(m_bk));
    m_painter->setFont(*m_font);
    m_painter->setPen(ToQColor(m_text));
    // y is the top of the text cell, so the baseline lies one ascent below it; example: y 10,
    // ascent 12 gives baseline 22.
    m_painter->drawText(QPoint(x, y + fm.ascent()), s);
    return TRUE;
}

CSize CDC::GetTextExtent(const std::string& text) const {
    const QFontMetrics fm(*m_font);
    // Same Printable string and font as TextOut, so the size matches the drawn cell and any opaque
    // fill.
    return CSize{fm.horizontalAdvance(Printable(text)), fm.height()};
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* metrics) const {
    if (metrics == nullptr) return FALSE;
    const QFontMetrics fm(*m_font);
    // All five values come from the owned font, so they are valid without a painter.
    metrics->tmHeight = fm.height();
    metrics->tmAscent = fm.ascent();
    metrics->tmDescent = fm.descent();
    metrics->tmAveCharWidth = fm.averageCharWidth();
    metrics->tmMaxCharWidth = fm.maxWidth();
    return TRUE;
}

BOOL CDC::DrawIcon(int x, int y, HICON icon) {
    if (m_painter == nullptr || icon == nullptr) return FALSE;
    // Always drawn at 32 by 32 pixels; the handle is read as a QIcon.
    m_painter->drawPixmap(x, y, static_cast<const QIcon*>(icon)->pixmap(32, 32));
    return TRUE;
}

COLORREF CDC::SetTextColor(COLORREF colour) {
    return std::exchange(m_text, colour);
}

int CDC::SetBkMode(int mode) {
    // Any mode other than TRANSPARENT is stored as OPAQUE.
    return std::exchange(m_bkMode, mode == TRANSPARENT ? TRANSPARENT : OPAQUE);
}

CPen* CDC::SelectObject(CPen* pen) {
    // A null pen selects the default pen at the next ApplyPen.
    return std::exchange(m_pen, pen);
}

CPoint CDC::MoveTo(int x, int y) {
    // Only moves the position; the next LineTo draws from it.
    return std::exchange(m_position, CPoint{x, y});
}

void CDC::ApplyPen() {
    const CPen& pen = m_pen != nullptr ? *m_pen : m_defaultPen;
    QPen qpen(ToQColor(pen.GetColour()));
    // Width 0 still draws one pixel wide; PS_DOT gives a dotted line, every other style a solid
    // one.
    qpen.setWidth(std::max(pen.GetWidth(), 1));
    qpen.setStyle(pen.GetStyle() == PS_DOT ? Qt::DotLine : Qt::SolidLine);
    // Square ends that stop at the end point: no pixel beyond the line.
    qpen.setCapStyle(Qt::FlatCap);
    m_painter->setPen(qpen);
}

BOOL CDC::LineTo(int x, int y) {
    if (m_painter == nullptr) return FALSE;
    // Applied on each call, since SelectObject only records the pointer.
    ApplyPen();
    m_painter->drawLine(QPoint(m_position.x, m_position.y), QPoint(x, y));
    // The end becomes the new position, so chained LineTo calls draw connected segments.
    m_position = CPoint{x, y};
    return TRUE;
}

BOOL CDC::Polyline(const CPoint* points, int count) {
    // Fewer than two points draw nothing; the current position is neither used nor moved.
    if (m_painter == nullptr || points == nullptr || count < 2) return FALSE;
    ApplyPen();
    QPolygon polygon;
    polygon.reserve(count);
    for (int i = 0; i < count; ++i) polygon << QPoint(points[i].x, points[i].y);
    m_painter->drawPolyline(polygon);
    return TRUE;
}

void CDC::FrameRect(const RECT* rect, CBrush* brush) {
    if (m_painter == nullptr || rect == nullptr || brush == nullptr) return;
    const QColor colour = ToQColor(brush->GetColour());
    const QRect r = ToQRect(*rect);
    // An empty rectangle draws no frame at all.
    if (r.isEmpty()) return;
    // Four one-pixel strips; QRect's right() and bottom() are its last pixel, so the frame lies
    // inside the rectangle, e.g. x 0, width 10 puts the right edge at x 9.
    m_painter->fillRect(QRect(r.left(), r.top(), r.width(), 1), colour);
    m_painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), colour);
    m_painter->fillRect(QRect(r.left(), r.top(), 1, r.height()), colour);
    m_painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), colour);
}

// A context got for a window holds the platform's default font, not the
// window's own: its metrics are those of the system font.
CClientDC::CClientDC(CWnd*) : CDC(nullptr, DefaultDcFont()) {}

// A null window gives a null painter, so every drawing call on this context does nothing; a window
// without a widget gives a default QFont.
CPaintDC::CPaintDC(CWnd* wnd)
    : CDC(wnd ? wnd->CurrentPainter() : nullptr,
          wnd && wnd->GetWidget() ? wnd->GetWidget()->font() : QFont()) {}
