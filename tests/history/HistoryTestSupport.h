// What the history tests share: a temporary folder, probe records made to
// order, a clock the test sets, and a time zone for the test's life.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "history/HistoryRecords.h"

// A fresh folder under /tmp, removed with everything in it afterwards.
class HistoryTempDir {
public:
    HistoryTempDir();
    ~HistoryTempDir();
    HistoryTempDir(const HistoryTempDir&) = delete;
    HistoryTempDir& operator=(const HistoryTempDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// TZ set (and tzset run) while it lives; the zone before comes back after.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::string m_previous;
    bool m_had = false;
};

// A clock the test moves; safe to read from the writer's thread.
struct TestClock {
    std::atomic<std::int64_t> now{0};
    std::int64_t operator()() const { return now.load(); }
};

// UTC seconds of a UTC calendar time.
std::int64_t UtcTime(int year, int month, int day, int hour, int minute, int second);

// A probe of host at time: answered echoes (each round trip rttMs) of four
// sent; fewer than four answered writes a time-out line.
ProbeRecord Probe(const std::string& host, std::int64_t time, int answered, long rttMs = 1);
// A probe whose name did not resolve: nothing sent.
ProbeRecord UnresolvedProbe(const std::string& host, std::int64_t time);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
