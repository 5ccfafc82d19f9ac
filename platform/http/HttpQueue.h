// The deliveries of one target, in order, on a thread of its own, so that a
// target that is down holds up neither the others nor the window:
//   1. a request waits in a queue of at most kMaxQueued; when it is full the
//      oldest droppable one (a reminder) goes, else the oldest of all;
//   2. the worker posts the oldest; a network failure or a 5xx is tried
//      again after a back-off, a 429 after its Retry-After (capped), up to
//      RetryPolicy::tries in all; any other answer, or a lasting failure
//      (certificate, URL), ends it at once;
//   3. the report of each delivery's end goes to the callback, on the worker.
// Ending the queue stops a transfer or a wait within a fraction of a second
// and drops what is still queued.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/http/HttpPost.h"

struct HttpRetryPolicy {
    int tries = 3;
    int firstBackoffMs = 2 * 1000;  // doubled for each try after
    int retryAfterCapMs = 5 * 60 * 1000;
    HttpLimits limits;
};

struct HttpReport {
    HttpResponse last;  // the answer (or failure) of the last try
    int tries = 0;
    bool Delivered() const { return last.Delivered(); }
};

class CHttpQueue {
public:
    static constexpr std::size_t kMaxQueued = 100;

    // report is called on the worker thread and must not block for long.
    CHttpQueue(HttpRetryPolicy policy, std::function<void(const HttpReport&)> report);
    ~CHttpQueue();
    CHttpQueue(const CHttpQueue&) = delete;
    CHttpQueue& operator=(const CHttpQueue&) = delete;

    // Queues the request (droppable: may go first when the queue is full);
    // the worker starts with the first one. False when the thread could not
    // start (the request is dropped).
    bool Post(HttpRequest request, bool droppable);

    // Requests waiting (not the one in flight), and dropped from a full queue.
    std::size_t Waiting() const;
    std::size_t Dropped() const;

private:
    struct Item {
        HttpRequest request;
        bool droppable = false;
    };

    void Run();
    HttpReport Deliver(const HttpRequest& request);
    // Waits ms or until stopped: false when stopped.
    bool Pause(int ms);
    void DropOne();

    HttpRetryPolicy m_policy;
    std::function<void(const HttpReport&)> m_report;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Item> m_items;
    std::size_t m_dropped = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_worker;
};
