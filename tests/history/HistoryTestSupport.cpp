/*
 * Implements the helpers the history tests share: a temporary folder made by mkdtemp and removed
 * recursively when it goes out of scope, a guard that sets TZ and later restores the earlier value
 * or its absence, conversion of a UTC calendar time to seconds, builders of answered, failed and
 * unresolved probe records, and whole-file reads and writes in binary mode. Nothing here keeps
 * state between calls except the two guards' own fields.
 */
#include "tests/history/HistoryTestSupport.h"

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

HistoryTempDir::HistoryTempDir() {
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable array rather
    // than a string literal.
    char pattern[] = "/tmp/kelmar-history-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = made;
}

HistoryTempDir::~HistoryTempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::filesystem::remove_all(m_path, ec);
}

ScopedTimeZone::ScopedTimeZone(const char* zone) {
    if (const char* previous = getenv("TZ")) {
        m_previous = previous;
        m_had = true;
    }
    setenv("TZ", zone, 1);
    // tzset makes the C library reread TZ, so local-time formatting sees the new zone at once; the
    // destructor runs it again after restoring.
    tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    if (m_had)
        setenv("TZ", m_previous.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

std::int64_t UtcTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // timegm reads the fields as UTC and ignores TZ, so ScopedTimeZone does not change this
    // result.
    return static_cast<std::int64_t>(timegm(&t));
}

ProbeRecord Probe(const std::string& host, std::int64_t time, int answered, long rttMs) {
    ProbeRecord probe;
    probe.time = time;
    probe.host = host;
    probe.address = host;
    // Sent is one more than answered, capped at four: answered 0 gives 1 sent, 2 gives 3, and 4
    // gives 4.
    probe.sent = answered < 4 ? answered + 1 : 4;
    probe.received = answered;
    if (answered > 0) {
        probe.rttMinMs = rttMs;
        probe.rttMaxMs = rttMs;
        probe.rttSumMs = rttMs * answered;
        probe.rttAvgMs = static_cast<double>(rttMs);
        probe.hopLimit = 64;
    }
    probe.failed = answered < 4;
    if (probe.failed) probe.failureLine = "ERR TimeOut [2000]\t";
    probe.kind = ProbeKind::kScheduled;
    return probe;
}

ProbeRecord UnresolvedProbe(const std::string& host, std::int64_t time) {
    ProbeRecord probe;
    probe.time = time;
    probe.host = host;
    probe.failed = true;
    probe.failureLine = "ERR gethostbyname() [11001]\t";
    return probe;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}
