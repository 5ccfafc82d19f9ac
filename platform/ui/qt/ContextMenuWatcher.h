// Internal: turns a control's context menu requests (right button, menu key,
// Shift+F10) into WM_CONTEXTMENU to its dialog. When no table binds the
// message, the control shows its own menu.
#pragma once

#include <QObject>

class ContextMenuWatcher : public QObject {
public:
    // One watcher serves every control: it keeps no state of its own.
    static ContextMenuWatcher* Instance();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
