// A point in pixels, in screen or client coordinates as its use says.
#pragma once

#include "platform/base/WinTypes.h"

struct CPoint {
    LONG x = 0;
    LONG y = 0;
    friend bool operator==(const CPoint&, const CPoint&) = default;
};
