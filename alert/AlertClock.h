// The alert gate's time: wall seconds and their local form. Tests hand the
// gate a clock they move themselves, with TZ set for the local form.
#pragma once

#include <ctime>

class IAlertClock {
public:
    virtual ~IAlertClock() = default;
    virtual std::time_t Now() const = 0;
    // The wall time in the local zone (TZ), daylight saving included.
    virtual std::tm ToLocal(std::time_t wall) const = 0;
};

class CSystemAlertClock : public IAlertClock {
public:
    std::time_t Now() const override;
    std::tm ToLocal(std::time_t wall) const override;
};
