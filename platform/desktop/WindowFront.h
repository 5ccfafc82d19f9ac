// Brings a window of the system to the operator: shown, no longer
// minimised, raised and active.
#pragma once

class CWnd;

void BringWindowToFront(CWnd& window);
