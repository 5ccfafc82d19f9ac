// The checks as metrics in the Prometheus text exposition format 0.0.4, for
// node_exporter's textfile collector. The names follow what Prometheus's own
// ICMP probes export (probe_success, probe_duration_seconds,
// probe_icmp_duration_seconds{phase="rtt"}, probe_icmp_reply_hop_limit), so
// that dashboards made for those fit; kelmar's own counters and time stamp
// are prefixed kelmar_. Each series is labelled with the host entry (target)
// and ip_protocol ("ip4", "ip6"), never job or instance, which belong to the
// scraping side.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct MetricsTarget {
    std::string target;  // the host entry
    int family = 4;
    bool success = false;
    double durationSeconds = 0;
    std::optional<double> rttSeconds;  // the mean of the answers; none without one
    std::optional<int> hopLimit;
    std::int64_t echoRequests = 0;  // since kelmar started
    std::int64_t echoReplies = 0;
    std::int64_t lastCheck = 0;  // UTC seconds
};

// A label value with backslash, double quote and line feed escaped.
std::string EscapeLabelValue(std::string_view value);

// The whole file: a HELP and a TYPE line before each family's samples, every
// line ended by a line feed. No time stamps: the collector takes the file's
// values as of its scrape and refuses stamped samples.
std::string FormatMetrics(const std::vector<MetricsTarget>& targets);
