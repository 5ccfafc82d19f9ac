/*
 * Supplies tick count and local time from the system clocks unless a test has installed a
 * replacement; both getters check the replacement first. A non-empty replacement stays in force
 * until an empty function is set. Also converts wall time and formats time stamps.
 */
#include "platform/base/Clock.h"

#include <time.h>

#include <cstdio>
#include <utility>

namespace {
// Function-local statics are built on first use, so a seam exists even when called from another
// static initializer.
std::function<DWORD()>& TickSource() {
    static std::function<DWORD()> source;
    return source;
}
std::function<std::tm()>& LocalTimeSource() {
    static std::function<std::tm()> source;
    return source;
}
}  // namespace

DWORD GetTickCount() {
    if (TickSource()) return TickSource()();
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const auto ms = static_cast<unsigned long long>(ts.tv_sec) * 1000ULL +
                    static_cast<unsigned long long>(ts.tv_nsec) / 1000000ULL;
    // Truncation to 32 bits: 2^32 + 5 ms reads as 5.
    return static_cast<DWORD>(ms);  // wraps like the platform's counter
}

std::tm GetLocalTimeNow() {
    if (LocalTimeSource()) return LocalTimeSource()();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

std::time_t GetWallTimeNow() {
    return std::time(nullptr);
}

std::tm ToLocalTime(std::time_t wall) {
    std::tm local{};
    localtime_r(&wall, &local);
    return local;
}

void SetTickCountForTesting(std::function<DWORD()> source) {
    TickSource() = std::move(source);
}

void SetLocalTimeForTesting(std::function<std::tm()> source) {
    LocalTimeSource() = std::move(source);
}

std::string FormatDateTime(const std::tm& local) {
    char text[80] = {};
    // tm_year counts from 1900 and tm_mon from 0, so 101 and 2 print as 2001/03. %.4lld zero-pads
    // the year to four digits.
    std::snprintf(text, sizeof text, "%.4lld/%.2lld/%.2d %.2d:%.2d:%.2d", 1900LL + local.tm_year,
                  1LL + local.tm_mon, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}
