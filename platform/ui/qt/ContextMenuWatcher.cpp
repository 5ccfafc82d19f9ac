#include "platform/ui/qt/ContextMenuWatcher.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include "platform/ui/ContextMenu.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/qt/WidgetLink.h"

namespace {

bool IsMenuKey(const QKeyEvent& key) {
    if (key.key() == Qt::Key_Menu) return true;
    return key.key() == Qt::Key_F10 && key.modifiers() == Qt::ShiftModifier;
}

// True when the request was served: by the dialog's table, else by an edit
// field's own menu (through the platform's menu, so tests see it too).
bool ServeContextMenu(QWidget* control, CPoint point) {
    CWnd* dialog = ControlDialog(control);
    if (dialog == nullptr || dialog->GetWidget() == nullptr) return false;
    CWnd window;  // the control as a window, for the handler's life
    window.Attach(control, ControlId(control));
    const LPARAM where = MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y));
    if (dialog->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(&window), where) != 0)
        return true;
    if (qobject_cast<QLineEdit*>(control) == nullptr) return false;
    ShowDefaultContextMenu(window, point);
    return true;
}

}  // namespace

ContextMenuWatcher* ContextMenuWatcher::Instance() {
    // Never destroyed: controls may outlive function statics at exit.
    static auto* watcher = new ContextMenuWatcher;
    return watcher;
}

bool ContextMenuWatcher::eventFilter(QObject* watched, QEvent* event) {
    auto* control = qobject_cast<QWidget*>(watched);
    if (control == nullptr) return false;
    if (event->type() == QEvent::ContextMenu) {
        const auto* request = static_cast<QContextMenuEvent*>(event);
        const bool byMouse = request->reason() == QContextMenuEvent::Mouse;
        const CPoint point = byMouse ? CPoint{request->globalPos().x(), request->globalPos().y()}
                                     : kKeyboardContextPoint;
        return ServeContextMenu(control, point);
    }
    if (event->type() == QEvent::KeyPress && IsMenuKey(*static_cast<QKeyEvent*>(event))) {
        ServeContextMenu(control, kKeyboardContextPoint);
        return true;
    }
    return false;
}
