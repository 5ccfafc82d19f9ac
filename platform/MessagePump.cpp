#include "platform/MessagePump.h"

#include <QCoreApplication>

#include "platform/Dialog.h"

void PumpWaitingMessages() {
    const bool keys = CDialog::DialogKeysEnabled();
    CDialog::SetDialogKeysEnabled(false);
    // Without WaitForMoreEvents this takes only what is there and returns.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    CDialog::SetDialogKeysEnabled(keys);
}
