#include "platform/ui/MessagePump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include "platform/ui/DialogKeysScope.h"

void PumpWaitingMessages() {
    const DialogKeysScope keysOff(false);
    // Clicks that arrived during a blocking wait were read but held back
    // (only repaints run then); the X11 dispatcher looks at them again only
    // once woken, so wake it, or they would wait for the next input event.
    if (QAbstractEventDispatcher* dispatcher = QCoreApplication::eventDispatcher())
        dispatcher->wakeUp();
    // Without WaitForMoreEvents this takes only what is there and returns.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
