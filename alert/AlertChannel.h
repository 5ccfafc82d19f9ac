// A way of telling the operator: the desktop's notifications, a mail, a
// webhook. Every channel hears the same batches from the one alert gate.
#pragma once

#include "alert/AlertEvent.h"

class IAlertChannel {
public:
    virtual ~IAlertChannel() = default;
    // One batch, on the user-interface thread at the end of a check. A
    // channel must not wait here on a network or a bus: it starts its work
    // asynchronously (bounded in time) or keeps the batch for later, and
    // reports nothing in a box.
    virtual void Deliver(const AlertBatch& batch) = 0;
};
