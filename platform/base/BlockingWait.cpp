/*
 * Polls one socket in slices so that an installed hook can run between them. A nesting depth
 * counter backs InBlockingWait.
 */
#include "platform/base/BlockingWait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "platform/base/Deadline.h"

namespace {
BlockingWaitHook g_hook = nullptr;
// A count rather than a flag, so a hook that waits itself leaves InBlockingWait true when its
// inner wait ends.
int g_depth = 0;

// Paint requests are served at this pace while a wait goes on.
constexpr int kSliceMs = 50;
}  // namespace

void SetBlockingWaitHook(BlockingWaitHook hook) {
    g_hook = hook;
}

bool InBlockingWait() {
    return g_depth > 0;
}

int WaitForSocket(int fd, short events, int timeoutMs) {
    const Deadline deadline = Deadline::In(timeoutMs);
    ++g_depth;
    int result = 0;
    for (;;) {
        const int left = deadline.MillisecondsLeft();
        if (left <= 0) break;
        pollfd p{fd, events, 0};
        // Without a hook, one poll covers the whole wait. With a hook, 120 ms left becomes polls
        // of 50, 50 and 20.
        const int slice = g_hook ? std::min(left, kSliceMs) : left;
        const int rc = poll(&p, 1, slice);
        // A signal restarts poll with whatever time the fixed deadline still leaves.
        if (rc < 0 && errno == EINTR) continue;
        if (rc != 0) {
            result = rc > 0 ? 1 : -1;
            break;
        }
        if (g_hook) g_hook();
    }
    --g_depth;
    return result;
}
