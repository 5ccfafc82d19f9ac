/*
 * Sends alert batches to webhook targets. SetTargets builds one Target per kept endpoint, holding
 * its message form and its own HTTP queue. Deliver posts each batch's messages to every queue, and
 * each queue's thread calls Report when a delivery ends. Report and TakeOutcomes share the bounded
 * outcome list under m_mutex.
 */
#include "hook/HookChannel.h"

#include <algorithm>
#include <utility>

#include "hook/HookHeaders.h"

namespace {

constexpr const char* kJsonTypeHeader = "Content-Type: application/json";
constexpr const char* kBearerPrefix = "Authorization: Bearer ";
// Outcomes kept for a window that does not take them: the latest count.
constexpr std::size_t kMaxOutcomes = 100;

bool TakesToken(HookKind kind) {
    return kind == HookKind::kNtfy || kind == HookKind::kJson;
}

}  // namespace

std::string ShortenedUrl(std::string_view url) {
    const std::size_t scheme = url.find("://");
    // Without a scheme nothing of the URL is shown. Otherwise the result is scheme, host and "/…",
    // with any user part up to the last "@" of the host dropped, so paths, queries and credentials
    // never appear.
    if (scheme == std::string_view::npos) return "…";
    const std::size_t hostStart = scheme + 3;
    std::size_t hostEnd = url.find_first_of("/?#", hostStart);
    if (hostEnd == std::string_view::npos) hostEnd = url.size();
    std::string_view host = url.substr(hostStart, hostEnd - hostStart);
    // user:password@host: the user part is a secret too.
    const std::size_t at = host.rfind('@');
    if (at != std::string_view::npos) host = host.substr(at + 1);
    if (host.empty()) return "…";
    return std::string(url.substr(0, hostStart)) + std::string(host) + "/…";
}

HookForm FormOf(const HookTarget& target) {
    return {target.kind, target.topic, KELMAR_VERSION};
}

HttpRequest HookRequest(const HookEndpoint& endpoint, const HookMessage& message) {
    HttpRequest request;
    request.url = endpoint.url;
    request.headers = message.headers;
    // Messages from HookMessages carry their own Content-Type, so this default only fills an empty
    // header list.
    if (request.headers.empty()) request.headers.push_back(kJsonTypeHeader);
    if (TakesToken(endpoint.target.kind) && !endpoint.token.empty()) {
        // Made in secret memory: no plain copy of the token is left behind.
        const std::string_view prefix = kBearerPrefix;
        const std::string_view token = endpoint.token.view();
        SecretString line = SecretString::OfSize(prefix.size() + token.size());
        std::copy(prefix.begin(), prefix.end(), line.data());
        std::copy(token.begin(), token.end(), line.data() + prefix.size());
        request.secretHeaders.push_back(std::move(line));
    }
    if (endpoint.target.kind == HookKind::kJson && !endpoint.headers.empty()) {
        // Authorization counts as reserved only when a token is sent, so without one the extra
        // headers may set it. Header text that fails the checks adds no header at all.
        const bool withToken = !endpoint.token.empty();
        for (SecretString& line : HookHeaderLines(endpoint.headers.view(), withToken))
            request.secretHeaders.push_back(std::move(line));
    }
    request.body = message.body;
    request.caFile = endpoint.target.caFile;
    return request;
}

std::string DescribeHttpResponse(const HttpResponse& response) {
    switch (response.outcome) {
        case HttpOutcome::kAnswered: {
            std::string status = "HTTP " + std::to_string(response.status);
            if (response.status / 100 == 3) return status + " (転送先へは送りません)";
            return status;
        }
        case HttpOutcome::kStopped:
            return "中止しました";
        case HttpOutcome::kFailed:
        case HttpOutcome::kNoLibrary:
            break;
    }
    // Failures and a missing library fall through to the error text, or to a fixed text when that
    // is empty.
    return response.error.empty() ? "送信できませんでした" : response.error;
}

CHookChannel::CHookChannel(HttpRetryPolicy policy) : m_policy(policy) {}

// The queues go first: their threads report into the members below them.
CHookChannel::~CHookChannel() {
    // Members are destroyed in reverse order of declaration. Without this line, the mutex and the
    // outcome list would go before the queues whose threads still call Report.
    m_targets.clear();
}

void CHookChannel::SetTargets(std::vector<HookEndpoint> targets) {
    m_targets.clear();  // each queue stops its thread as it goes
    for (HookEndpoint& endpoint : targets) {
        // The cap counts only targets that are kept: switched-off or URL-less entries use up no
        // place.
        if (m_targets.size() == static_cast<std::size_t>(kMaxHookTargets)) break;
        if (!endpoint.target.on || endpoint.url.empty()) continue;
        auto target = std::make_unique<Target>();
        // The form is taken before the endpoint is moved into the target, because FormOf reads the
        // endpoint's target.
        target->form = FormOf(endpoint.target);
        target->endpoint = std::move(endpoint);
        const std::string label = target->endpoint.target.label;
        // The callback runs on the queue's thread and keeps its own copy of the label. It captures
        // this, which stays valid because the destructor stops the queues first.
        target->queue = std::make_unique<CHttpQueue>(
            m_policy, [this, label](const HttpReport& report) { Report(label, report); });
        m_targets.push_back(std::move(target));
    }
}

void CHookChannel::Deliver(const AlertBatch& batch) {
    for (const auto& target : m_targets) {
        for (const HookMessage& message : HookMessages(target->form, batch)) {
            // A post the queue refuses is reported at once with a default report, so it still
            // appears among the outcomes.
            if (!target->queue->Post(HookRequest(target->endpoint, message), message.reminder))
                Report(target->endpoint.target.label, HttpReport{});
        }
    }
}

std::vector<HookOutcome> CHookChannel::TakeOutcomes() {
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_outcomes, {});
}

void CHookChannel::Report(const std::string& label, const HttpReport& report) {
    const std::lock_guard lock(m_mutex);
    if (m_outcomes.size() == kMaxOutcomes) m_outcomes.erase(m_outcomes.begin());
    m_outcomes.push_back({label, report.Delivered(), DescribeHttpResponse(report.last)});
}
