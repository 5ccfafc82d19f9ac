// The webhook targets as a channel of the alert gate: each batch becomes
// each enabled target's messages (HookMessage.h), queued for that target
// alone (CHttpQueue), so that one target that is down holds up no other and
// never the window. What went wrong is kept for the window to show on its
// status line; nothing here shows a box.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "alert/AlertChannel.h"
#include "hook/HookTarget.h"
#include "platform/http/HttpQueue.h"

// A delivery's end, for the status line and the history.
struct HookOutcome {
    std::string label;
    bool delivered = false;
    std::string text;  // "HTTP 200", or why not; never the URL or token
};

class CHookChannel : public IAlertChannel {
public:
    explicit CHookChannel(HttpRetryPolicy policy = {});
    ~CHookChannel() override;
    CHookChannel(const CHookChannel&) = delete;
    CHookChannel& operator=(const CHookChannel&) = delete;

    // The targets from now on (at most kMaxHookTargets; those switched off or
    // without a URL are left out). What the old ones still had queued goes.
    void SetTargets(std::vector<HookEndpoint> targets);
    bool HasTargets() const { return !m_targets.empty(); }

    void Deliver(const AlertBatch& batch) override;

    // The ends of deliveries since the last call, oldest first.
    std::vector<HookOutcome> TakeOutcomes();

private:
    struct Target {
        HookEndpoint endpoint;
        HookForm form;
        std::unique_ptr<CHttpQueue> queue;
    };

    void Report(const std::string& label, const HttpReport& report);

    HttpRetryPolicy m_policy;
    std::vector<std::unique_ptr<Target>> m_targets;
    std::mutex m_mutex;
    std::vector<HookOutcome> m_outcomes;  // filled by the queues' threads
};

// The request for a message to an endpoint: its URL, the message's headers,
// the token as a bearer header for the kinds that take one, the JSON kind's
// extra headers (none when their text is not valid), the CA file.
HttpRequest HookRequest(const HookEndpoint& endpoint, const HookMessage& message);

// "HTTP 204", "HTTP 302 (転送先へは送りません)", or curl's words for a
// failure: for the test send's box and the status line.
std::string DescribeHttpResponse(const HttpResponse& response);

// The form a target's messages take, with kelmar's version.
HookForm FormOf(const HookTarget& target);
