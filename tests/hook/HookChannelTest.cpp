// The webhook channel against the local HTTPS sink: each target its own
// form and headers, targets switched off or without a URL left out, what a
// delivery ended in (never quoting a secret), and a stalled target beside a
// working one. Also the shortened URL that is all the screen ever shows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <thread>

#include "hook/HookChannel.h"
#include "tests/alert/AlertTestSupport.h"
#include "tests/support/HookSink.h"

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

AlertBatch DownBatch(const std::string& host) {
    AlertEvent event;
    event.kind = AlertEventKind::kDown;
    event.host = host;
    event.failureLine = "ERR TimeOut [10060]\t";
    AlertBatch batch;
    batch.events = {event};
    return batch;
}

HttpRetryPolicy FastPolicy() {
    HttpRetryPolicy policy;
    policy.firstBackoffMs = 10;
    policy.retryAfterCapMs = 50;
    policy.limits.connectMs = 5000;
    policy.limits.totalMs = 5000;
    return policy;
}

HookEndpoint Endpoint(HookKind kind, const std::string& label, const std::string& url,
                      const std::string& caFile, const std::string& token = "") {
    HookEndpoint endpoint;
    endpoint.target.kind = kind;
    endpoint.target.label = label;
    endpoint.target.topic = kind == HookKind::kNtfy ? "alerts" : "";
    endpoint.target.caFile = caFile;
    endpoint.url = SecretString(url);
    endpoint.token = SecretString(token);
    return endpoint;
}

// The channel's outcomes until count have come, within the bound.
std::vector<HookOutcome> OutcomesOf(CHookChannel& channel, std::size_t count,
                                    std::chrono::milliseconds bound) {
    std::vector<HookOutcome> all;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (all.size() < count && std::chrono::steady_clock::now() < deadline) {
        for (HookOutcome& o : channel.TakeOutcomes()) all.push_back(std::move(o));
        std::this_thread::sleep_for(10ms);
    }
    return all;
}

class HookChannelTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sink.Ready()) << sink.Problem(); }
    HookSink sink;
};

TEST_F(HookChannelTest, EachTargetGetsItsOwnFormAndHeaders) {
    CHookChannel channel(FastPolicy());
    std::vector<HookEndpoint> endpoints;
    endpoints.push_back(
        Endpoint(HookKind::kNtfy, "push", sink.Url("ok/ntfy"), sink.CaFile(), "tk_1"));
    endpoints.push_back(
        Endpoint(HookKind::kSlack, "chat", sink.Url("ok/slack"), sink.CaFile(), "tk_2"));
    endpoints.back().headers = SecretString("X-Api-Key: k_slack");  // JSON only
    endpoints.push_back(
        Endpoint(HookKind::kJson, "api", sink.Url("ok/json"), sink.CaFile(), "tk_3"));
    endpoints.back().headers =
        SecretString("X-Api-Key: k_3; Accept: application/json; q=0.5; X-Team: ops");
    HookEndpoint off = Endpoint(HookKind::kJson, "off", sink.Url("ok/off"), sink.CaFile());
    off.target.on = false;
    endpoints.push_back(std::move(off));
    endpoints.push_back(Endpoint(HookKind::kJson, "no url", "", sink.CaFile()));
    channel.SetTargets(std::move(endpoints));
    channel.Deliver(DownBatch("web"));
    const auto outcomes = OutcomesOf(channel, 3, 20s);
    ASSERT_EQ(outcomes.size(), 3u);
    for (const HookOutcome& o : outcomes) EXPECT_TRUE(o.delivered) << o.label << ": " << o.text;
    std::this_thread::sleep_for(100ms);
    const auto requests = sink.Requests();
    ASSERT_EQ(requests.size(), 3u);
    for (const QJsonObject& r : requests) {
        const QJsonObject body = QJsonDocument::fromJson(r["body"].toString().toUtf8()).object();
        const QJsonObject headers = r["headers"].toObject();
        const QString path = r["path"].toString();
        EXPECT_EQ(headers["content-type"].toString(), "application/json");
        if (path == "/ok/ntfy") {
            EXPECT_EQ(body["topic"].toString(), "alerts");
            EXPECT_EQ(headers["authorization"].toString(), "Bearer tk_1");
        } else if (path == "/ok/json") {
            EXPECT_EQ(headers["authorization"].toString(), "Bearer tk_3");
            EXPECT_EQ(headers["x-api-key"].toString(), "k_3");
            EXPECT_EQ(headers["accept"].toString(), "application/json; q=0.5");
            EXPECT_EQ(headers["x-team"].toString(), "ops");
        } else {
            EXPECT_EQ(path, "/ok/slack");
            EXPECT_TRUE(body["text"].toString().contains("web"));
            EXPECT_FALSE(headers.contains("authorization"));  // Slack takes no token
            EXPECT_FALSE(headers.contains("x-api-key"));
        }
    }
}

TEST_F(HookChannelTest, AFailedDeliverySaysWhyWithoutTheSecrets) {
    CHookChannel channel(FastPolicy());
    std::vector<HookEndpoint> endpoints;
    endpoints.push_back(
        Endpoint(HookKind::kDiscord, "down", sink.Url("500/XXsecretXX"), sink.CaFile()));
    endpoints.push_back(Endpoint(HookKind::kSlack, "refused",
                                 "https://127.0.0.1:1/services/XXsecretXX", sink.CaFile()));
    endpoints.push_back(Endpoint(HookKind::kSlack, "untrusted", sink.Url("ok/XXsecretXX"), ""));
    channel.SetTargets(std::move(endpoints));
    channel.Deliver(DownBatch("web"));
    const auto outcomes = OutcomesOf(channel, 3, 30s);
    ASSERT_EQ(outcomes.size(), 3u);
    for (const HookOutcome& o : outcomes) {
        EXPECT_FALSE(o.delivered) << o.label;
        EXPECT_FALSE(o.text.empty()) << o.label;
        EXPECT_THAT(o.text, Not(HasSubstr("XXsecretXX"))) << o.label;
        if (o.label == "down") {
            EXPECT_EQ(o.text, "HTTP 500");
        }
    }
    // The 5xx was tried three times; the certificate failure reached no one.
    std::size_t fiveHundreds = 0;
    for (const QJsonObject& r : sink.Requests()) {
        EXPECT_NE(r["path"].toString(), "/ok/XXsecretXX");
        fiveHundreds += r["path"].toString() == "/500/XXsecretXX" ? 1 : 0;
    }
    EXPECT_EQ(fiveHundreds, 3u);
}

TEST_F(HookChannelTest, AStalledTargetHoldsUpNoOther) {
    HttpRetryPolicy policy = FastPolicy();
    policy.limits.totalMs = 30000;
    CHookChannel channel(policy);
    std::vector<HookEndpoint> endpoints;
    endpoints.push_back(Endpoint(HookKind::kSlack, "stalled", sink.Url("stall"), sink.CaFile()));
    endpoints.push_back(Endpoint(HookKind::kSlack, "working", sink.Url("ok"), sink.CaFile()));
    channel.SetTargets(std::move(endpoints));
    for (int i = 0; i < 3; ++i) channel.Deliver(DownBatch("host" + std::to_string(i)));
    const auto outcomes = OutcomesOf(channel, 3, 20s);
    ASSERT_EQ(outcomes.size(), 3u);
    for (const HookOutcome& o : outcomes) EXPECT_EQ(o.label, "working");
    // Replacing the targets ends the stalled transfer at once.
    channel.SetTargets({});
}

TEST(HookChannelTextTest, UrlsAreShownOnlyUpToTheirHost) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://hooks.slack.com/services/T0/B0/XXXX", "https://hooks.slack.com/…"},
        {"https://ntfy.example:8443", "https://ntfy.example:8443/…"},
        {"http://user:pass@10.0.0.5/hook?key=1", "http://10.0.0.5/…"},
        {"https://hooks.example?token=x", "https://hooks.example/…"},
        {"not a url", "…"},
        {"https:///path", "…"},
    };
    for (const auto& [url, shown] : cases) EXPECT_EQ(ShortenedUrl(url), shown) << url;
}

TEST(HookChannelTextTest, ResponsesAreDescribedByStatusOrCause) {
    HttpResponse ok;
    ok.outcome = HttpOutcome::kAnswered;
    ok.status = 204;
    EXPECT_EQ(DescribeHttpResponse(ok), "HTTP 204");
    HttpResponse moved = ok;
    moved.status = 302;
    EXPECT_THAT(DescribeHttpResponse(moved), HasSubstr("HTTP 302"));
    HttpResponse failed;
    failed.outcome = HttpOutcome::kFailed;
    failed.error = "SSL peer certificate or SSH remote key was not OK";
    EXPECT_EQ(DescribeHttpResponse(failed), failed.error);
}

}  // namespace
