// Push buttons, check boxes and group boxes.
#pragma once

#include "platform/ui/Wnd.h"

class CButton : public CWnd {
public:
    int GetCheck() const;
    void SetCheck(int check);  // raises no click notification
};
