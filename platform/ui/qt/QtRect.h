// Internal: rectangles between the system (RECT, right and bottom edges
// exclusive) and Qt (QRect).
#pragma once

#include <QRect>

#include "platform/ui/Dc.h"

QRect ToQRect(const RECT& rect);
RECT ToRect(const QRect& rect);
