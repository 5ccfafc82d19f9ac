#include "platform/base/WorkerCall.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <system_error>
#include <thread>

#include "platform/base/BlockingWait.h"

namespace {

// Abandoned workers that never end (a service that never answers) must not
// pile up a thread per call: past this many, a call is refused at once.
constexpr int kMostWorkers = 4;

std::atomic<int> g_running{0};

// Shared by the waiter and the worker; the last owner closes the pipe.
struct WorkerState {
    ~WorkerState() {
        for (const int fd : pipe) {
            if (fd >= 0) close(fd);
        }
    }
    int pipe[2] = {-1, -1};
    std::atomic<bool> done{false};
    std::function<void()> work;
};

void RunAndSignal(const std::shared_ptr<WorkerState>& state) {
    state->work();
    state->work = nullptr;  // what the work owned goes with the worker
    state->done.store(true, std::memory_order_release);
    const char done = 1;
    while (write(state->pipe[1], &done, 1) < 0 && errno == EINTR) {
    }
    g_running.fetch_sub(1, std::memory_order_acq_rel);
}

}  // namespace

bool RunOnWorker(std::function<void()> work, int limitMs) {
    if (g_running.load(std::memory_order_acquire) >= kMostWorkers) return false;
    auto state = std::make_shared<WorkerState>();
    if (pipe2(state->pipe, O_CLOEXEC) != 0) return false;
    state->work = std::move(work);
    g_running.fetch_add(1, std::memory_order_acq_rel);
    try {
        std::thread([state] { RunAndSignal(state); }).detach();
    } catch (const std::system_error&) {
        g_running.fetch_sub(1, std::memory_order_acq_rel);
        return false;
    }
    return WaitForSocket(state->pipe[0], POLLIN, limitMs) > 0 &&
           state->done.load(std::memory_order_acquire);
}

int WorkersRunning() {
    return g_running.load(std::memory_order_acquire);
}
