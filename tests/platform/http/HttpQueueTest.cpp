// The deliveries of a target against the local HTTPS sink: their order, the
// tries on a failure or a 5xx, the wait a 429 asks (capped), a 4xx that ends
// it, a stalled target beside a working one, and the bounded queue.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "platform/http/HttpQueue.h"
#include "tests/support/HookSink.h"

namespace {

using namespace std::chrono_literals;

// The reports of a queue, waited for within a bound.
class Reports {
public:
    // The queue may call this from another thread, so each report is appended under the mutex and
    // every waiter is woken.
    std::function<void(const HttpReport&)> Callback() {
        return [this](const HttpReport& report) {
            const std::lock_guard lock(m_mutex);
            m_reports.push_back(report);
            m_changed.notify_all();
        };
    }
    // Waits up to bound for at least count reports and returns a copy of all so far; on a timeout
    // it returns fewer, which callers catch with size checks, and a 0ms bound just peeks.
    std::vector<HttpReport> WaitFor(std::size_t count, std::chrono::milliseconds bound) {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, bound, [&] { return m_reports.size() >= count; });
        return m_reports;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<HttpReport> m_reports;
};

// A 20 ms first backoff and a 100 ms cap on Retry-After keep the retry tests fast: a 429 asking
// 600 seconds waits at most 100 ms.
HttpRetryPolicy FastPolicy() {
    HttpRetryPolicy policy;
    policy.firstBackoffMs = 20;
    policy.retryAfterCapMs = 100;
    policy.limits.connectMs = 5000;
    policy.limits.totalMs = 5000;
    return policy;
}

// The body labels each request so what the sink records can be matched back to what was posted; it
// defaults to "{}".
HttpRequest Request(const HookSink& sink, const std::string& path, const std::string& body = "{}") {
    HttpRequest request;
    request.url = SecretString(sink.Url(path));
    request.body = body;
    request.caFile = sink.CaFile();
    return request;
}

// Bodies in the order the sink received them; a retried request shows up more than once.
std::vector<std::string> Bodies(const HookSink& sink) {
    std::vector<std::string> bodies;
    for (const QJsonObject& r : sink.Requests())
        bodies.push_back(r["body"].toString().toStdString());
    return bodies;
}

class HttpQueueTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sink.Ready()) << sink.Problem(); }
    HookSink sink;
    Reports reports;
};

TEST_F(HttpQueueTest, DeliveriesKeepTheirOrder) {
    CHttpQueue queue(FastPolicy(), reports.Callback());
    std::vector<std::string> sent;
    for (int i = 0; i < 12; ++i) {
        sent.push_back(std::to_string(i));
        // Every third fails once first: its retry still comes before the next.
        const std::string path = i % 3 == 0 ? "flaky/o" + std::to_string(i) + "/1/503" : "ok";
        queue.Post(Request(sink, path, sent.back()), false);
    }
    const auto done = reports.WaitFor(12, 30s);
    ASSERT_EQ(done.size(), 12u);
    for (const HttpReport& r : done) EXPECT_TRUE(r.Delivered()) << r.last.status;
    std::vector<std::string> arrived = Bodies(sink);
    // A retried body arrives twice in a row, so collapsing adjacent repeats turns 0,0,1,2,3,3 into
    // 0,1,2,3; this must equal the order sent, which shows each retry came before the next body.
    arrived.erase(std::unique(arrived.begin(), arrived.end()), arrived.end());
    EXPECT_EQ(arrived, sent);
}

TEST_F(HttpQueueTest, EachAnswerGetsItsNumberOfTries) {
    // Worked rows: b fails five times but stops at three tries; 429/600 asks 600 s, waits the 100
    // ms cap, and still fails three times; c gets one 429, then 200 on try two.
    const struct {
        const char* path;
        int tries;
        bool delivered;
    } cases[] = {
        {"ok", 1, true},
        {"flaky/a/2/500", 3, true},   // a 5xx is tried again
        {"flaky/b/5/502", 3, false},  // three tries in all
        {"400", 1, false},            // a 4xx is final
        {"redirect", 1, false},       // so is a redirect
        {"429/600", 3, false},        // 429: Retry-After capped, then tried again
        {"flaky/c/1/429", 2, true},
    };
    CHttpQueue queue(FastPolicy(), reports.Callback());
    for (const auto& c : cases) queue.Post(Request(sink, c.path, c.path), false);
    const auto done = reports.WaitFor(std::size(cases), 60s);
    ASSERT_EQ(done.size(), std::size(cases));
    // Reports are compared by index with the rows, which relies on one queue reporting in the
    // order posted.
    for (std::size_t i = 0; i < done.size(); ++i) {
        EXPECT_EQ(done[i].tries, cases[i].tries) << cases[i].path;
        EXPECT_EQ(done[i].Delivered(), cases[i].delivered) << cases[i].path;
    }
}

TEST_F(HttpQueueTest, ANetworkFailureIsTriedAgainButABadCertificateIsNot) {
    CHttpQueue queue(FastPolicy(), reports.Callback());
    // Port 1 refuses the connection, a network failure tried three times; the untrusted request
    // fails verification once and is not retried, and neither reaches the sink.
    HttpRequest refused;
    refused.url = SecretString("https://127.0.0.1:1/x");
    queue.Post(std::move(refused), false);
    HttpRequest untrusted = Request(sink, "ok");
    untrusted.caFile.clear();
    queue.Post(std::move(untrusted), false);
    const auto done = reports.WaitFor(2, 30s);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].tries, 3);
    EXPECT_EQ(done[1].tries, 1);
    EXPECT_TRUE(sink.Requests().empty());
}

TEST_F(HttpQueueTest, AStalledTargetHoldsUpNoOther) {
    Reports stalledReports;
    HttpRetryPolicy slow = FastPolicy();
    // A 20 s bound outlasts the 15 s wait below, so the stalled request cannot report during the
    // test.
    slow.limits.totalMs = 20000;
    CHttpQueue stalled(slow, stalledReports.Callback());
    stalled.Post(Request(sink, "stall", "stalled"), false);
    // Waiting until the sink holds the stalled request makes sure the stall has begun before the
    // working queue starts.
    ASSERT_TRUE(sink.WaitForRequests(1, 10s));
    CHttpQueue working(FastPolicy(), reports.Callback());
    for (int i = 0; i < 3; ++i) working.Post(Request(sink, "ok", std::to_string(i)), false);
    const auto done = reports.WaitFor(3, 15s);
    EXPECT_EQ(done.size(), 3u);
    // The 0ms bound peeks: the stalled queue has reported nothing while the other finished three.
    EXPECT_TRUE(stalledReports.WaitFor(1, 0ms).empty());
    // Ending the stalled queue does not wait for its transfer's bound.
}

TEST_F(HttpQueueTest, AFullQueueDropsTheOldestRemindersFirst) {
    HttpRetryPolicy policy = FastPolicy();
    // One try and a 1.5 s bound: the stalled first request occupies the queue for 1.5 s while the
    // 120 posts pile up behind it.
    policy.limits.totalMs = 1500;
    policy.tries = 1;
    CHttpQueue queue(policy, reports.Callback());
    queue.Post(Request(sink, "stall", "first"), false);
    ASSERT_TRUE(sink.WaitForRequests(1, 10s));
    // 50 reminders, then 70 changes: 120 waiting for 100 places.
    for (int i = 0; i < 50; ++i) queue.Post(Request(sink, "ok", "r" + std::to_string(i)), true);
    for (int i = 0; i < 70; ++i) queue.Post(Request(sink, "ok", "c" + std::to_string(i)), false);
    // Of 120 waiting, kMaxQueued are kept and 20 dropped, all of them the oldest reminders r0 to
    // r19; the 30 remaining reminders keep their place ahead of the changes.
    EXPECT_EQ(queue.Waiting(), CHttpQueue::kMaxQueued);
    EXPECT_EQ(queue.Dropped(), 20u);
    // 101 reports: the stalled first plus the 100 kept.
    ASSERT_EQ(reports.WaitFor(101, 60s).size(), 101u);
    std::vector<std::string> expected = {"first"};
    for (int i = 20; i < 50; ++i) expected.push_back("r" + std::to_string(i));
    for (int i = 0; i < 70; ++i) expected.push_back("c" + std::to_string(i));
    EXPECT_EQ(Bodies(sink), expected);
}

TEST_F(HttpQueueTest, WithNoRemindersTheOldestGo) {
    HttpRetryPolicy policy = FastPolicy();
    policy.limits.totalMs = 1500;
    policy.tries = 1;
    CHttpQueue queue(policy, reports.Callback());
    queue.Post(Request(sink, "stall", "first"), false);
    ASSERT_TRUE(sink.WaitForRequests(1, 10s));
    // With 105 changes and no reminders, the five oldest, 0 to 4, are dropped, so after "first"
    // the sink receives "5" and ends with "104".
    for (int i = 0; i < 105; ++i) queue.Post(Request(sink, "ok", std::to_string(i)), false);
    EXPECT_EQ(queue.Dropped(), 5u);
    ASSERT_EQ(reports.WaitFor(101, 60s).size(), 101u);
    const auto bodies = Bodies(sink);
    ASSERT_EQ(bodies.size(), 101u);
    EXPECT_EQ(bodies[1], "5");
    EXPECT_EQ(bodies.back(), "104");
}

}  // namespace
