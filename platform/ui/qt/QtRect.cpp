/*
 * Converts QRect's position and size to RECT's edges and back: QRect(2, 3, 10, 5) is RECT{2, 3,
 * 12, 8}.
 */
#include "platform/ui/qt/QtRect.h"

QRect ToQRect(const RECT& rect) {
    return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

RECT ToRect(const QRect& rect) {
    return RECT{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}
