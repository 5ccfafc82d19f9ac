// The progress bar: a 16-bit range and a position, painted at once.
#pragma once

#include "platform/base/ProgressBar.h"
#include "platform/ui/Wnd.h"

class CProgressCtrl : public CWnd, public IProgressBar {
public:
    void SetRange(WORD lower, WORD upper) override;
    int SetPos(int pos) override;
    int GetPos() const override;

private:
    int m_lower = 0;
    int m_upper = 100;
    int m_pos = 0;
};
