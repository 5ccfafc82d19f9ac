// One piece of blocking work (a call into a library that waits on its own
// terms) on a thread of its own, while the calling thread waits for it
// through WaitForSocket: the windows repaint, timer ticks are held back, and
// the wait has a limit. Work abandoned at the limit runs on to its end by
// itself, so it must own (share) everything it touches.
#pragma once

#include <functional>

// Runs work and waits at most limitMs for it. True when it ended in time;
// false when it was abandoned at the limit, or when no thread could be had
// (too many abandoned ones still running, or the system refused).
bool RunOnWorker(std::function<void()> work, int limitMs);

// Workers started by RunOnWorker that have not ended yet.
int WorkersRunning();
