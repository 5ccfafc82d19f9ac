// One POST against the local HTTPS sink: what arrives, each kind of answer,
// the certificate checks (nothing is sent to a server that fails them), the
// bounds, and errors that never quote the URL's secret part.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "platform/http/HttpPost.h"
#include "tests/support/HookSink.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Builds a JSON POST whose body holds Japanese text and escaped quotes, so the arrival test
// compares bytes that any re-encoding on the way would change; the caller's caFile is passed as
// given, and the tests below pass an empty one for a request without the sink's CA.
HttpRequest PostRequest(const std::string& url, const std::string& caFile) {
    HttpRequest request;
    request.url = SecretString(url);
    request.headers = {"Content-Type: application/json"};
    request.body = R"({"text":"サーバー \"停止\""})";
    request.caFile = caFile;
    return request;
}

// Five-second connect and whole-transfer bounds keep a test that goes wrong from hanging; tests
// that need a tighter bound or a body cap start from these and change one field.
HttpLimits Quick() {
    HttpLimits limits;
    limits.connectMs = 5000;
    limits.totalMs = 5000;
    return limits;
}

class HttpPostTest : public ::testing::Test {
protected:
    // Every test here talks to the sink, so a sink that did not start ends the test at once with
    // its own reason instead of a string of connection failures.
    void SetUp() override { ASSERT_TRUE(sink.Ready()) << sink.Problem(); }
    HookSink sink;
};

TEST_F(HttpPostTest, TheBodyAndHeadersArriveAsSent) {
    HttpRequest request = PostRequest(sink.Url("ok"), sink.CaFile());
    // Secret headers are kept in a list of their own, yet the sink must receive them as ordinary
    // headers beside the plain Content-Type one.
    request.secretHeaders.emplace_back("Authorization: Bearer tk_secret");
    request.secretHeaders.emplace_back("X-Api-Key: k_secret");
    const HttpResponse response = HttpPost(request, Quick());
    ASSERT_EQ(response.outcome, HttpOutcome::kAnswered) << response.error;
    EXPECT_EQ(response.status, 200);
    EXPECT_TRUE(response.Delivered());
    EXPECT_EQ(response.body, "ok");
    const auto requests = sink.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["body"].toString().toStdString(), request.body);
    const QJsonObject headers = requests[0]["headers"].toObject();
    EXPECT_EQ(headers["content-type"].toString(), "application/json");
    EXPECT_EQ(headers["authorization"].toString(), "Bearer tk_secret");
    EXPECT_EQ(headers["x-api-key"].toString(), "k_secret");
    // The sink reports header names in lower case; no Expect header may arrive, so the body is not
    // held back waiting for a 100-continue answer.
    EXPECT_FALSE(headers.contains("expect"));
}

TEST_F(HttpPostTest, EachAnswerIsReportedAsItCame) {
    // Each row gives a sink path and the status, delivery verdict and Retry-After seconds it must
    // yield; -1 means no Retry-After, and only the 2xx rows count as delivered, so "429/7" gives
    // status 429 and 7 seconds.
    const struct {
        const char* path;
        long status;
        bool delivered;
        long retryAfter;
    } cases[] = {
        {"ok", 200, true, -1},
        {"204", 204, true, -1},
        {"400", 400, false, -1},
        {"500", 500, false, -1},
        {"429/7", 429, false, 7},
        // Redirects are reported, never followed: one request reaches the sink.
        {"redirect", 302, false, -1},
    };
    // The sink's request count must rise by exactly one per case, which shows no answer was
    // retried and no redirect followed.
    std::size_t sent = 0;
    for (const auto& c : cases) {
        const HttpResponse response =
            HttpPost(PostRequest(sink.Url(c.path), sink.CaFile()), Quick());
        ++sent;
        ASSERT_EQ(response.outcome, HttpOutcome::kAnswered) << c.path << ": " << response.error;
        EXPECT_EQ(response.status, c.status) << c.path;
        EXPECT_EQ(response.Delivered(), c.delivered) << c.path;
        EXPECT_EQ(response.retryAfterSeconds, c.retryAfter) << c.path;
        EXPECT_EQ(sink.Requests().size(), sent) << c.path;
    }
}

TEST_F(HttpPostTest, AHugeReplyIsCutNotKept) {
    HttpLimits limits = Quick();
    // With maxBody at 1000 against a larger reply, body keeps 1000 bytes and bodyCut tells that
    // more came, while the outcome is still an answer.
    limits.maxBody = 1000;
    const HttpResponse response = HttpPost(PostRequest(sink.Url("huge"), sink.CaFile()), limits);
    ASSERT_EQ(response.outcome, HttpOutcome::kAnswered) << response.error;
    EXPECT_EQ(response.body.size(), 1000u);
    EXPECT_TRUE(response.bodyCut);
}

TEST_F(HttpPostTest, AStallEndsAtTheWholeBound) {
    HttpLimits limits = Quick();
    // A 700 ms whole bound against a stall fails with curl's timeout code, and Lasting is false
    // since a timeout may pass on a later try.
    limits.totalMs = 700;
    const HttpResponse response = HttpPost(PostRequest(sink.Url("stall"), sink.CaFile()), limits);
    EXPECT_EQ(response.outcome, HttpOutcome::kFailed);
    EXPECT_EQ(response.curlCode, 28);  // CURLE_OPERATION_TIMEDOUT
    EXPECT_FALSE(response.Lasting());
    EXPECT_FALSE(response.error.empty());
}

TEST_F(HttpPostTest, AStopEndsAStalledTransfer) {
    // Another thread sets the flag after 300 ms and HttpPost gets its address with the default
    // limits, so the stall must end as kStopped and not as a failure.
    std::atomic<bool> stop{false};
    std::thread raise([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop = true;
    });
    const HttpResponse response =
        HttpPost(PostRequest(sink.Url("stall"), sink.CaFile()), HttpLimits{}, &stop);
    // Joined only after HttpPost returns, so the thread's write to stop has happened before the
    // flag leaves scope.
    raise.join();
    EXPECT_EQ(response.outcome, HttpOutcome::kStopped);
}

TEST_F(HttpPostTest, WithoutTheTestCaTheSystemStoreRefusesTheSink) {
    // An empty caFile makes verification fail with code 60, counted as lasting, and the sink
    // records nothing, so no request data left before the check.
    const HttpResponse response = HttpPost(PostRequest(sink.Url("ok"), ""), Quick());
    EXPECT_EQ(response.outcome, HttpOutcome::kFailed);
    EXPECT_EQ(response.curlCode, 60);  // CURLE_PEER_FAILED_VERIFICATION
    EXPECT_TRUE(response.Lasting());
    EXPECT_FALSE(response.error.empty());
    EXPECT_TRUE(sink.Requests().empty());
}

TEST(HttpPostCertificateTest, NothingIsSentToAServerThatFailsItsChecks) {
    // Each bad certificate the sink can serve must fail as lasting before any request reaches it;
    // the curl code is printed because it may differ per certificate.
    for (HookSink::Cert cert : {HookSink::Cert::kOtherHost, HookSink::Cert::kStranger}) {
        HookSink sink(cert);
        ASSERT_TRUE(sink.Ready()) << sink.Problem();
        const HttpResponse response = HttpPost(PostRequest(sink.Url("ok"), sink.CaFile()), Quick());
        EXPECT_EQ(response.outcome, HttpOutcome::kFailed);
        EXPECT_TRUE(response.Lasting()) << response.curlCode;
        EXPECT_FALSE(response.error.empty());
        EXPECT_TRUE(sink.Requests().empty());
    }
}

TEST(HttpPostErrorTest, FailuresNeverQuoteTheSecretPartOfTheUrl) {
    // Each URL carries the marker where an error could echo it: a refused connection, an
    // out-of-range port, a non-HTTP scheme, a broken IPv6 literal, and a string that is no URL at
    // all.
    const char* urls[] = {
        "https://127.0.0.1:1/services/T000/B000/XXsecretXX",  // refused
        "https://127.0.0.1:99999/XXsecretXX",                 // bad port
        "ftp://127.0.0.1/XXsecretXX",                         // not HTTP
        "https://[::1/XXsecretXX",                            // malformed
        "XXsecretXX",
    };
    for (const char* url : urls) {
        const HttpResponse response = HttpPost(PostRequest(url, ""), Quick());
        EXPECT_EQ(response.outcome, HttpOutcome::kFailed) << url;
        EXPECT_FALSE(response.error.empty()) << url;
        // The error must say something yet never contain the marker.
        EXPECT_THAT(response.error, Not(HasSubstr("XXsecretXX"))) << url;
    }
}

TEST_F(HttpPostTest, AMissingCaFileIsALastingFailure) {
    // A CA path that does not exist fails as lasting, and nothing reaches the sink.
    const HttpResponse response =
        HttpPost(PostRequest(sink.Url("ok"), "/nonexistent/ca.pem"), Quick());
    EXPECT_EQ(response.outcome, HttpOutcome::kFailed);
    EXPECT_TRUE(response.Lasting()) << response.curlCode;
    EXPECT_TRUE(sink.Requests().empty());
}

}  // namespace
