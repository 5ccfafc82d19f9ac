#include "platform/ui/ProgressCtrl.h"

#include <QProgressBar>
#include <algorithm>

namespace {
void Show(QWidget* widget, int lower, int upper, int pos) {
    auto* bar = qobject_cast<QProgressBar*>(widget);
    if (bar == nullptr) return;
    // An empty range is an empty bar at its start; Qt would draw the equal
    // bounds as its animated busy indicator.
    bar->setRange(lower, std::max(lower + 1, upper));
    bar->setValue(pos);
    // Painted now: a busy handler moves the bar without a message loop.
    if (bar->isVisible()) bar->repaint();
}
}  // namespace

void CProgressCtrl::SetRange(WORD lower, WORD upper) {
    m_lower = lower;
    m_upper = upper;
    m_pos = std::clamp(m_pos, m_lower, std::max(m_lower, m_upper));
    Show(m_widget, m_lower, m_upper, m_pos);
}

int CProgressCtrl::SetPos(int pos) {
    const int previous = m_pos;
    m_pos = std::clamp(pos, m_lower, std::max(m_lower, m_upper));
    Show(m_widget, m_lower, m_upper, m_pos);
    return previous;
}

int CProgressCtrl::GetPos() const {
    return m_pos;
}
