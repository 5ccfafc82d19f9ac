// A way of telling the operator: the desktop's notifications, the change
// mail, a webhook. Every channel hears the same batches from the one alert
// gate (AlertGate.h); a new way is one more implementation of this class,
// added with CAlertGate::AddChannel (CMonitorAlerts::AddChannel in the
// window), and the gate stays as it is.
//
// What a channel gets, and what it must keep to:
//   - Deliver is called on the user-interface thread at the end of a check
//     that changed something, with a batch that is never empty. The gate has
//     already applied the thresholds, the reminders and the quiet hours: a
//     channel tells every batch it hears and filters nothing of its own.
//   - The batch lives only for the call: a channel that works on it later (a
//     worker thread, a queue) copies what it needs (AlertBatch and its
//     events are plain values).
//   - batch.Grouped() says the batch is to be told as one message (more than
//     AlertBatch::kGroupAbove events, or the summary of the quiet hours), so
//     a lost switch floods no one; AlertText.h has the words for both forms.
//   - It must not wait on a network, a bus or a disk: it starts its work
//     asynchronously, bounded in time, or keeps the batch for later, and
//     shows no box (the next check must run on time). A failure goes to the
//     status line or a retry, never back to the gate.
//   - It may add or remove channels, itself among them, while it is told: a
//     removed channel hears nothing more, from the next call on.
//   - Channels are told in the order they were added; each must outlive the
//     gate or be removed from it first.
#pragma once

#include "alert/AlertEvent.h"

class IAlertChannel {
public:
    virtual ~IAlertChannel() = default;
    virtual void Deliver(const AlertBatch& batch) = 0;
};
