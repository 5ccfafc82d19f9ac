/*
 * Passes each FocusOut of a watched widget to its parent as EN_KILLFOCUS, without consuming the
 * event.
 */
#include "platform/ui/qt/FocusWatcher.h"

#include <QEvent>
#include <QWidget>

#include "platform/ui/qt/WidgetLink.h"

bool FocusWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut)
        NotifyParent(static_cast<QWidget*>(watched), EN_KILLFOCUS);
    return false;
}
