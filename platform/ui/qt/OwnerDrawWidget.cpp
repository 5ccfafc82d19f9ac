/*
 * Hands each paint of an owner-drawn static to its dialog. The drawing context and DRAWITEMSTRUCT
 * live on this paintEvent's stack, so the dialog must finish drawing before SendMessage returns.
 * The item rectangle is always the whole widget, with ODA_DRAWENTIRE.
 */
#include "platform/ui/qt/OwnerDrawWidget.h"

#include <QPainter>

#include "platform/ui/Dialog.h"
#include "platform/ui/qt/QtRect.h"

OwnerDrawWidget::OwnerDrawWidget(CDialog* dialog, int id, QWidget* parent)
    : QWidget(parent), m_dialog(dialog), m_id(id) {}

void OwnerDrawWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    CDC dc(&painter, font());
    const UINT id = static_cast<UINT>(m_id);
    DRAWITEMSTRUCT dis{ODT_STATIC, id, 0, ODA_DRAWENTIRE, 0, nullptr, &dc, ToRect(rect()), 0};
    m_dialog->SendMessage(WM_DRAWITEM, id, reinterpret_cast<LPARAM>(&dis));
}
