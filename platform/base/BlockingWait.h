// Waits of the socket layer that keep the windows painted.
//
// A blocking socket call holds the user-interface thread; while it waits, the
// window layer may repaint (its idle hook) but must run no other handler.
#pragma once

using BlockingWaitHook = void (*)();

// Installed by the window layer; none by default (console tests).
void SetBlockingWaitHook(BlockingWaitHook hook);

// True while a blocking wait is in progress on this thread (the window layer
// holds back timer ticks then).
bool InBlockingWait();

// Waits until fd is ready for reading (events = POLLIN) or writing (POLLOUT),
// at most timeoutMs milliseconds, calling the hook about every 50 ms.
// Returns 1 when ready, 0 on time-out, -1 on error (errno set).
int WaitForSocket(int fd, short events, int timeoutMs);
