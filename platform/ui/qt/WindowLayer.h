// Internal: the dialog font and dialog units of the window layer.
#pragma once

#include <QFont>
#include <QRect>

#include "platform/base/WinTypes.h"

// The dialog font: IPAPGothic standing in for the templates' Japanese
// P-Gothic, else any installed Japanese font, sized to the cell the
// template's font fills at that point size.
QFont DialogFont(int pointSize);

// The font a drawing context starts with, before a font is selected into
// it: the stand-in of the platform's fixed-pitch system font.
QFont DefaultDcFont();

// A rectangle in dialog units of that font, in pixels.
QRect DialogUnitsToPixels(const QFont& font, int x, int y, int cx, int cy);
