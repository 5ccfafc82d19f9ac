// A point on the steady clock that a bounded wait must not pass. The real
// clock, not the tick count: tests may freeze that one.
#pragma once

#include <chrono>

class Deadline {
public:
    // milliseconds from now (0 or less: now).
    static Deadline In(int milliseconds);
    // Whichever of the two comes first.
    static Deadline Earlier(const Deadline& a, const Deadline& b);

    // What is left, 0 once passed; never more than the int range.
    int MillisecondsLeft() const;

private:
    explicit Deadline(std::chrono::steady_clock::time_point at) : m_at(at) {}
    std::chrono::steady_clock::time_point m_at;
};
