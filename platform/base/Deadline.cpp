/*
 * Deadlines on the steady clock, which does not step back with the wall clock or the test tick
 * seam.
 */
#include "platform/base/Deadline.h"

#include <algorithm>
#include <limits>

using Clock = std::chrono::steady_clock;

Deadline Deadline::In(int milliseconds) {
    // A negative interval is taken as 0, giving a deadline that has already arrived.
    return Deadline(Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0)));
}

Deadline Deadline::Earlier(const Deadline& a, const Deadline& b) {
    return a.m_at < b.m_at ? a : b;
}

int Deadline::MillisecondsLeft() const {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(m_at - Clock::now()).count();
    if (left <= 0) return 0;
    // A far deadline reports INT_MAX, so the result always fits the int that poll takes.
    return static_cast<int>(std::min<long long>(left, std::numeric_limits<int>::max()));
}
