// Waits for a child process to end on its process descriptor, which turns
// readable when it does: no polling, bounded by the time-out.
#pragma once

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

inline constexpr int kChildStillRunning = -2;

// The child's exit status once it has ended within timeoutMs (and is reaped),
// kChildStillRunning when it has not, -1 when it did not exit normally.
inline int WaitForChild(pid_t pid, int timeoutMs) {
    // glibc 2.36 declares pidfd_open without C linkage for C++: call it directly.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) return -1;
    pollfd p{pidfd, POLLIN, 0};
    const int ready = poll(&p, 1, timeoutMs);
    close(pidfd);
    if (ready != 1) return kChildStillRunning;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
