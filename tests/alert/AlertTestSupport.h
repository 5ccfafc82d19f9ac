// A clock the tests move, a time zone set for a test's life, and a channel
// that writes each batch down as a line.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "alert/AlertChannel.h"
#include "alert/AlertClock.h"
#include "platform/base/Clock.h"

class FakeAlertClock : public IAlertClock {
public:
    std::time_t now = 0;
    std::time_t Now() const override { return now; }
    std::tm ToLocal(std::time_t wall) const override { return ToLocalTime(wall); }
};

// TZ set (and the C library told) while it lives; the old zone back after.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = getenv("TZ")) m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (m_old) {
            setenv("TZ", m_old->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> m_old;
};

// "2024-03-31 00:45" read as UTC.
inline std::time_t Utc(const char* text) {
    std::tm t{};
    strptime(text, "%Y-%m-%d %H:%M", &t);
    return timegm(&t);
}

class RecordingChannel : public IAlertChannel {
public:
    void Deliver(const AlertBatch& batch) override { batches.push_back(batch); }
    std::vector<AlertBatch> batches;
};
