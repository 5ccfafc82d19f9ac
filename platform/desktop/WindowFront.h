// Brings a window of the system to the operator: shown, no longer
// minimised, raised and active.
#pragma once

class CWnd;

void BringWindowToFront(CWnd& window);

// Whether a modal window other than this one (a box, a dialog it opened)
// has the application's input now.
bool OtherModalWindowOpen(const CWnd& window);
