/*
 * Brings a CWnd's widget to the front through Qt, and reports whether another modal widget has the
 * input.
 */
#include "platform/desktop/WindowFront.h"

#include <QApplication>
#include <QWidget>

#include "platform/ui/Wnd.h"

void BringWindowToFront(CWnd& window) {
    QWidget* widget = window.GetWidget();
    if (widget == nullptr) return;
    // show keeps a minimised state, so a minimised widget is restored with showNormal.
    if (widget->isMinimized()) {
        widget->showNormal();
    } else {
        widget->show();
    }
    widget->raise();
    widget->activateWindow();
}

bool OtherModalWindowOpen(const CWnd& window) {
    const QWidget* modal = QApplication::activeModalWidget();
    return modal != nullptr && modal != window.GetWidget();
}
