// Internal: the dialog font, dialog units and the timer ticks of the window
// layer.
#pragma once

#include <QFont>
#include <QRect>

#include "platform/base/WinTypes.h"

class CWnd;

// The dialog font: IPAPGothic standing in for the templates' Japanese
// P-Gothic, else any installed Japanese font.
QFont DialogFont(int pointSize);

// The font a drawing context starts with, before a font is selected into
// it: the stand-in of the platform's fixed-pitch system font.
QFont DefaultDcFont();

// A rectangle in dialog units of that font, in pixels.
QRect DialogUnitsToPixels(const QFont& font, int x, int y, int cx, int cy);

// Ends every timer of a window that goes away.
void KillAllTimers(CWnd* wnd);
