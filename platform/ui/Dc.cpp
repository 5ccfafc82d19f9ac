#include "platform/ui/Dc.h"

#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QWidget>
#include <utility>

#include "platform/ui/Wnd.h"
#include "platform/ui/qt/QtRect.h"
#include "platform/ui/qt/QtText.h"
#include "platform/ui/qt/WindowLayer.h"

namespace {
QColor ToQColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Control characters would show as boxes; the platform draws nothing for them.
QString Printable(const std::string& text) {
    QString s = ToQString(text);
    for (QChar& c : s)
        if (c.unicode() < 0x20) c = QLatin1Char(' ');
    return s;
}
}  // namespace

BOOL CBrush::DeleteObject() {
    const BOOL was = m_created ? TRUE : FALSE;
    m_created = false;
    return was;
}

CDC::CDC(QPainter* painter, const QFont& font) : m_painter(painter), m_font(new QFont(font)) {}

CDC::~CDC() {
    delete m_font;
}

COLORREF CDC::SetBkColor(COLORREF colour) {
    return std::exchange(m_bk, colour);
}

void CDC::FillRect(const RECT* rect, CBrush* brush) {
    if (m_painter == nullptr || rect == nullptr || brush == nullptr) return;
    m_painter->fillRect(ToQRect(*rect), ToQColor(brush->GetColour()));
}

BOOL CDC::TextOut(int x, int y, const std::string& text) {
    if (m_painter == nullptr) return FALSE;
    const QString s = Printable(text);
    const QFontMetrics fm(*m_font);
    // Opaque mode: the text cell is filled with the background colour first.
    m_painter->fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), ToQColor(m_bk));
    m_painter->setFont(*m_font);
    m_painter->setPen(Qt::black);
    m_painter->drawText(QPoint(x, y + fm.ascent()), s);
    return TRUE;
}

CSize CDC::GetTextExtent(const std::string& text) const {
    const QFontMetrics fm(*m_font);
    return CSize{fm.horizontalAdvance(Printable(text)), fm.height()};
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* metrics) const {
    if (metrics == nullptr) return FALSE;
    const QFontMetrics fm(*m_font);
    metrics->tmHeight = fm.height();
    metrics->tmAscent = fm.ascent();
    metrics->tmDescent = fm.descent();
    metrics->tmAveCharWidth = fm.averageCharWidth();
    metrics->tmMaxCharWidth = fm.maxWidth();
    return TRUE;
}

BOOL CDC::DrawIcon(int x, int y, HICON icon) {
    if (m_painter == nullptr || icon == nullptr) return FALSE;
    m_painter->drawPixmap(x, y, static_cast<const QIcon*>(icon)->pixmap(32, 32));
    return TRUE;
}

// A context got for a window holds the platform's default font, not the
// window's own: its metrics are those of the system font.
CClientDC::CClientDC(CWnd*) : CDC(nullptr, DefaultDcFont()) {}

CPaintDC::CPaintDC(CWnd* wnd)
    : CDC(wnd ? wnd->CurrentPainter() : nullptr,
          wnd && wnd->GetWidget() ? wnd->GetWidget()->font() : QFont()) {}
