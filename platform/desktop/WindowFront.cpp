#include "platform/desktop/WindowFront.h"

#include <QWidget>

#include "platform/ui/Wnd.h"

void BringWindowToFront(CWnd& window) {
    QWidget* widget = window.GetWidget();
    if (widget == nullptr) return;
    if (widget->isMinimized()) {
        widget->showNormal();
    } else {
        widget->show();
    }
    widget->raise();
    widget->activateWindow();
}
