/*
 * Wraps a HeaderWidget child. Create builds the widget and turns each of its owner-draw requests
 * into a WM_DRAWITEM sent to the parent, with a CDC over the request's painter. InsertItem and
 * GetItem copy only the HDITEM fields the mask names, and GetItem cuts the title at whole UTF-8
 * characters.
 */
#include "platform/ui/HeaderCtrl.h"

#include <QPainter>
#include <cstring>

#include "platform/ui/qt/HeaderWidget.h"
#include "platform/ui/qt/QtRect.h"
#include "platform/ui/qt/QtText.h"

namespace {
bool IsUtf8Continuation(char byte) {
    // Bytes of the form 10xxxxxx continue a multi-byte UTF-8 character.
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}
}  // namespace

HeaderWidget* CHeaderCtrl::Header() const {
    return dynamic_cast<HeaderWidget*>(m_widget);
}

BOOL CHeaderCtrl::Create(DWORD, const CRect& rect, CWnd* parent, UINT id) {
    if (parent == nullptr || parent->GetWidget() == nullptr) return FALSE;
    auto* header = new HeaderWidget(parent->GetWidget());
    header->setGeometry(ToQRect(rect));
    // The header never takes keyboard focus.
    header->setFocusPolicy(Qt::NoFocus);
    m_ctrlId = id;
    header->onDrawItem = [this, parent, header](const HeaderWidget::DrawRequest& req) {
        // This context lives only for one request. dis.hDC points at it, so it is valid only while
        // SendMessage runs.
        CDC dc(req.painter, header->font());
        // The header hands its owner a context on its own button face.
        const QColor face = header->palette().color(QPalette::Button);
        dc.SetBkColor(RGB(static_cast<BYTE>(face.red()), static_cast<BYTE>(face.green()),
                          static_cast<BYTE>(face.blue())));
        // itemState and itemData are always 0 here.
        DRAWITEMSTRUCT dis{
            ODT_HEADER,       m_ctrlId, static_cast<UINT>(req.item), ODA_DRAWENTIRE, 0, this, &dc,
            ToRect(req.rect), 0};
        // The full identifier travels in wParam: it may exceed 16 bits.
        parent->SendMessage(WM_DRAWITEM, m_ctrlId, reinterpret_cast<LPARAM>(&dis));
    };
    header->show();
    Attach(header, static_cast<int>(id));
    return TRUE;
}

int CHeaderCtrl::InsertItem(int index, HDITEM* item) {
    if (Header() == nullptr || item == nullptr) return -1;
    // Fields the mask leaves out stay at these defaults: empty text, width 0, not owner-drawn.
    HeaderWidget::Item it{QString(), 0, false};
    if (item->mask & HDI_TEXT && item->pszText) it.text = ToQString(item->pszText);
    if (item->mask & HDI_WIDTH) it.width = item->cxy;
    if (item->mask & HDI_FORMAT) it.ownerDraw = (item->fmt & HDF_OWNERDRAW) != 0;
    return Header()->InsertItem(index, it);
}

BOOL CHeaderCtrl::GetItem(int index, HDITEM* item) const {
    const HeaderWidget::Item* it = Header() ? Header()->At(index) : nullptr;
    if (it == nullptr || item == nullptr) return FALSE;
    if (item->mask & HDI_WIDTH) item->cxy = it->width;
    if (item->mask & HDI_FORMAT) item->fmt = it->ownerDraw ? HDF_OWNERDRAW : HDF_STRING;
    // The buffer must hold at least one byte for the terminating zero.
    if (item->mask & HDI_TEXT && item->pszText && item->cchTextMax > 0) {
        const QByteArray utf8 = it->text.toUtf8();
        // Example for the title "日本" (six bytes): with cchTextMax 4, n is 3, which starts "本", so
        // "日" is copied. With cchTextMax 3, n steps back from 2 to 0, so the title comes out
        // empty.
        auto n = std::min<std::size_t>(static_cast<std::size_t>(utf8.size()),
                                       static_cast<std::size_t>(item->cchTextMax - 1));
        // Cut before a character that doesn't fit whole.
        while (n > 0 && n < static_cast<std::size_t>(utf8.size()) && IsUtf8Continuation(utf8[n]))
            --n;
        std::memcpy(item->pszText, utf8.constData(), n);
        item->pszText[n] = '\0';
    }
    return TRUE;
}
