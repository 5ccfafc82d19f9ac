/*
 * Turns a list of probed hosts into the Prometheus text format, driven by a fixed table of metric
 * families. Each family gives its name, type, help text, extra labels, and a function that returns
 * a target's value or none. FormatMetrics walks the table in order, and the targets in their given
 * order within each family, so the file is grouped by family. Label values go through
 * EscapeLabelValue, and numbers go through the two Number overloads.
 */
#include "history/MetricsText.h"

#include <charconv>
#include <functional>

namespace {

struct Family {
    const char* name;
    const char* type;
    const char* help;
    const char* extraLabels;  // after target and ip_protocol
    // The sample's value, or none to leave the target out of the family.
    std::function<std::optional<std::string>(const MetricsTarget&)> value;
};

// The shortest text that reads back as the same double.
std::string Number(double value) {
    // 64 bytes hold the shortest form of any double, and to_chars writes no terminator, so the
    // string ends at result.ptr; for example, 0.0125 is written as 0.0125.
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string Number(std::int64_t value) {
    return std::to_string(value);
}

std::string Labels(const MetricsTarget& target, const char* extra) {
    // Family 6 gives ip6 and any other value gives ip4. Extra labels go inside the braces after
    // ip_protocol, as in {target="h",ip_protocol="ip4",phase="rtt"}.
    std::string labels = "{target=\"" + EscapeLabelValue(target.target) + "\",ip_protocol=\"" +
                         (target.family == 6 ? "ip6" : "ip4") + "\"";
    return labels + extra + "}";
}

// The order here is the order of the families in the file. Only the RTT and hop-limit families can
// leave a target out: a probe with no reply has no RTT, and one with no hop limit has no sample.
const Family kFamilies[] = {
    {"probe_success", "gauge", "Whether the last probe of the host succeeded (1) or failed (0).",
     "", [](const MetricsTarget& t) { return std::optional(Number(std::int64_t{t.success})); }},
    {"probe_duration_seconds", "gauge",
     "How long the last probe of the host took, its name's resolution included.", "",
     [](const MetricsTarget& t) { return std::optional(Number(t.durationSeconds)); }},
    {"probe_icmp_duration_seconds", "gauge",
     "Mean round trip of the last probe's echo replies, by phase.", ",phase=\"rtt\"",
     [](const MetricsTarget& t) -> std::optional<std::string> {
         if (!t.rttSeconds) return std::nullopt;
         return Number(*t.rttSeconds);
     }},
    {"probe_icmp_reply_hop_limit", "gauge",
     "TTL or hop limit of the last echo reply of the last probe.", "",
     [](const MetricsTarget& t) -> std::optional<std::string> {
         if (!t.hopLimit) return std::nullopt;
         return Number(std::int64_t{*t.hopLimit});
     }},
    {"kelmar_echo_requests_total", "counter",
     "Echo requests sent to the host since kelmar started.", "",
     [](const MetricsTarget& t) { return std::optional(Number(t.echoRequests)); }},
    {"kelmar_echo_replies_total", "counter",
     "Echo replies received from the host since kelmar started.", "",
     [](const MetricsTarget& t) { return std::optional(Number(t.echoReplies)); }},
    {"kelmar_last_check_timestamp_seconds", "gauge",
     "When the last probe of the host ended, in seconds since 1970 (UTC).", "",
     [](const MetricsTarget& t) { return std::optional(Number(t.lastCheck)); }},
};

}  // namespace

std::string EscapeLabelValue(std::string_view value) {
    std::string escaped;
    escaped.reserve(value.size());
    // Only these three characters are escaped; every other byte, UTF-8 included, passes unchanged,
    // so a"b\c becomes a\"b\\c.
    for (const char c : value) {
        switch (c) {
            case '\\':
                escaped += "\\\\";
                break;
            case '"':
                escaped += "\\\"";
                break;
            case '\n':
                escaped += "\\n";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// With no targets, every family is skipped and the text is empty.
std::string FormatMetrics(const std::vector<MetricsTarget>& targets) {
    std::string text;
    for (const Family& family : kFamilies) {
        std::string samples;
        for (const MetricsTarget& target : targets) {
            const std::optional<std::string> value = family.value(target);
            if (!value) continue;
            // Each sample is one line of name, labels, a space and the value, for example
            // probe_success{target="h",ip_protocol="ip6"} 1.
            samples += family.name + Labels(target, family.extraLabels) + " " + *value + "\n";
        }
        // A family without samples is left out whole.
        if (samples.empty()) continue;
        text += std::string("# HELP ") + family.name + " " + family.help + "\n";
        text += std::string("# TYPE ") + family.name + " " + family.type + "\n";
        text += samples;
    }
    return text;
}
