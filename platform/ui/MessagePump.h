// A message pump for handlers that run long: every message waiting in the
// thread's queue goes straight to its window, as PeekMessage and SendMessage
// in a loop deliver them.
#pragma once

// Delivers what is queued now (clicks, list selections, repaints, timer
// ticks) and returns at once when nothing waits; it never sleeps. The dialog
// manager's keyboard handling is off meanwhile: Tab, Enter and Escape do
// nothing and keystrokes are not typed into edit fields.
void PumpWaitingMessages();
