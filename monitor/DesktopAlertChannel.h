// The desktop's channel: each batch as notifications, one per host (or one
// for a grouped batch), each replacing the host's earlier one.
#pragma once

#include "alert/AlertChannel.h"
#include "platform/desktop/DesktopNotifier.h"

class CDesktopAlertChannel : public IAlertChannel {
public:
    // The notifier must outlive the channel.
    explicit CDesktopAlertChannel(IDesktopNotifier& notifier) : m_notifier(notifier) {}

    void Deliver(const AlertBatch& batch) override;

private:
    IDesktopNotifier& m_notifier;
};
