// What hears of every probe the monitor window makes, and of the end of each
// check, beyond the results list: a host's state and its alerts, the history,
// metrics. Observers run on the user-interface thread inside the check, so
// they must not wait on anything.
#pragma once

#include "ping/ProbeOutcome.h"

enum class CheckKind {
    kPingRun,    // the ping button
    kScheduled,  // a tick of the schedule timer
    kSelection,  // the probe of the host selected in the host list
};

class ICheckObserver {
public:
    virtual ~ICheckObserver() = default;
    // One completed probe of a host, in the order the check makes them.
    virtual void OnProbe(CheckKind kind, const ProbeOutcome& outcome) = 0;
    // Every probe of the check has been reported; also after a check of an
    // empty host list, which probes nothing.
    virtual void OnCheckEnded(CheckKind kind) = 0;
};
