/*
 * Routes the dialog's Qt events to its CDialog owner. Enter, Return and Escape call the owner's
 * key handlers; the close box asks OnClose but never closes the widget itself; painting runs
 * WM_PAINT with the owner's current painter set only for that call.
 */
#include "platform/ui/qt/DialogWidget.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>

#include "platform/ui/Dialog.h"
#include "platform/ui/DialogKeysScope.h"

DialogWidget::DialogWidget(CDialog* owner, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), m_owner(owner) {}

void DialogWidget::keyPressEvent(QKeyEvent* event) {
    // While dialog keys are disabled, every key is swallowed: the event stays accepted and goes no
    // further.
    if (!DialogKeysScope::Enabled()) return;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            m_owner->HandleEnterKey();
            return;
        case Qt::Key_Escape:
            m_owner->HandleEscapeKey();
            return;
        default:
            // Other keys are ignored so that they reach the parent.
            event->ignore();
    }
}

void DialogWidget::closeEvent(QCloseEvent* event) {
    // The dialog ends only through EndDialog.
    event->ignore();
    if (!m_owner->IsEnded()) m_owner->OnClose();
}

void DialogWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_owner->SetCurrentPainter(&painter);
    m_owner->SendMessage(WM_PAINT);
    m_owner->SetCurrentPainter(nullptr);
}
