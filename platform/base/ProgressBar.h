// What a progress display offers to code that only moves it (the mail
// delivery), so that such code needs no window layer.
#pragma once

#include "platform/base/WinTypes.h"

class IProgressBar {
public:
    virtual ~IProgressBar() = default;
    // Range from lower to upper, each a 16-bit value as the control keeps it.
    virtual void SetRange(WORD lower, WORD upper) = 0;
    virtual int SetPos(int pos) = 0;  // returns the previous position
    virtual int GetPos() const = 0;
};
