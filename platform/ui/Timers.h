// Window timers beyond CWnd::SetTimer and KillTimer: the end of every timer
// of a window that goes away, and the seams tests drive ticks through.
#pragma once

#include "platform/base/WinTypes.h"

// Ends every timer of a window that goes away.
void KillAllTimers(CWnd* wnd);

// For tests: whether a window has the timer, with its period; and making its
// tick fall due now (the next message loop delivers it).
bool FindTimerForTesting(CWnd* wnd, UINT_PTR id, UINT* periodMs);
void FireTimerForTesting(CWnd* wnd, UINT_PTR id);
