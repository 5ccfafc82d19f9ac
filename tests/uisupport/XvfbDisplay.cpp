/*
 * Starts external programs with posix_spawn and uses them to drive a real X display. Spawn
 * launches a program with redirected output; RunForOutput captures a program's standard output
 * through a temporary file; XvfbDisplay runs a private Xvfb server and learns its display name
 * through a pipe; the X helpers send pointer and key input with xdotool. Each wait on a child is
 * bounded by WaitForChild timeouts, and the destructor escalates from SIGTERM to SIGKILL when the
 * server outlives the first wait.
 */
#include "tests/uisupport/XvfbDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <QWidget>

#include "tests/support/ChildWait.h"

// Passed to posix_spawn so each child inherits the test process's environment.
extern char** environ;

namespace {

constexpr int kDisplayFd = 3;  // where Xvfb writes its display number

}  // namespace

pid_t Spawn(const std::vector<std::string>& args, int displayFd, const std::string& outFile) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    // posix_spawn takes non-const char pointers; the strings stay owned by args for the whole
    // call.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const char* out = outFile.empty() ? "/dev/null" : outFile.c_str();
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out, O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // Standard error goes to /dev/null whatever outFile names.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The pipe end is close-on-exec, but its dup2 copy as descriptor 3 is not, so only that copy
    // reaches the child.
    if (displayFd >= 0) posix_spawn_file_actions_adddup2(&actions, displayFd, kDisplayFd);
    pid_t pid = -1;
    // posix_spawn does no PATH search, so argv[0] must be a path; it returns an error number
    // instead of setting errno.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

std::string RunForOutput(const std::vector<std::string>& args) {
    char path[] = "/tmp/kelmar-output-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return "";
    // Only the unique name is needed; the child's file action reopens and truncates it.
    close(fd);
    const pid_t pid = Spawn(args, -1, path);
    std::string text;
    // Output is read only when WaitForChild reports 0 within 10000 ms.
    if (pid > 0 && WaitForChild(pid, 10000) == 0) {
        const int in = open(path, O_RDONLY | O_CLOEXEC);
        char buffer[4096];
        ssize_t n = 0;
        while (in >= 0 && (n = read(in, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        if (in >= 0) close(in);
    }
    // Removes the temporary file on every path after mkstemp succeeded.
    unlink(path);
    return text;
}

XvfbDisplay::XvfbDisplay(bool start) {
    if (!start) return;
    if (access(kXvfb, X_OK) != 0) {
        m_missing = "Xvfb is not installed (Debian package xvfb)";
        return;
    }
    if (access(kXdotool, X_OK) != 0) {
        m_missing = "xdotool is not installed (Debian package xdotool)";
        return;
    }
    int fds[2];
    // On failure m_missing keeps its default text and m_pid stays -1.
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    m_pid = Spawn({kXvfb, "-displayfd", std::to_string(kDisplayFd), "-nolisten", "tcp", "-screen",
                   "0", "1024x768x24"},
                  fds[1]);
    // With the parent's write end closed, an Xvfb exit makes the read see end-of-file instead of
    // waiting out the bound.
    close(fds[1]);
    m_display = ReadDisplay(fds[0]);
    close(fds[0]);
    // m_pid may be set even when no display was read, so the destructor still stops that server.
    m_missing = m_display.empty() ? "Xvfb did not start" : "";
}

XvfbDisplay::~XvfbDisplay() {
    // m_pid is -1 when nothing was spawned: start false, a tool missing, the pipe or the spawn
    // failed.
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    if (WaitForChild(m_pid, 10000) == kChildStillRunning) {
        kill(m_pid, SIGKILL);
        WaitForChild(m_pid, 10000);
    }
}

// ":N" once Xvfb accepts connections and writes N, empty when it does not
// within 20 s.
std::string XvfbDisplay::ReadDisplay(int fd) {
    std::string number;
    // 200 rounds of up to 100 ms give the 20 s bound; reading stops at the first newline, so "1\n"
    // yields ":1".
    for (int round = 0; round < 200 && number.find('\n') == std::string::npos; ++round) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[16];
        const ssize_t n = read(fd, buf, sizeof buf);
        // Zero bytes mean the writer closed the pipe before sending a newline.
        if (n <= 0) return {};
        number.append(buf, static_cast<std::size_t>(n));
    }
    if (number.find('\n') == std::string::npos) return {};
    return ":" + number.substr(0, number.find('\n'));
}

// The server takes xdotool's test input in order, so the click lands where
// the move put the pointer (--sync would wait for a move forever when the
// pointer is there already).
bool XClickAt(QWidget* widget, QPoint point, int button) {
    QWidget* window = widget->window();
    // xdotool's --window coordinates are relative to that window, so the point is mapped into the
    // top-level window, whose native id winId gives.
    const QPoint at = widget->mapTo(window, point);
    return Xdotool({"mousemove", "--window", std::to_string(window->winId()),
                    std::to_string(at.x()), std::to_string(at.y()), "click",
                    std::to_string(button)});
}

bool XClick(QWidget* widget) {
    return XClickAt(widget, widget->rect().center());
}

bool Xdotool(std::vector<std::string> args) {
    // Puts the tool's path first, as Spawn needs argv[0] to be a path.
    args.insert(args.begin(), kXdotool);
    const pid_t pid = Spawn(args);
    return pid > 0 && WaitForChild(pid, 10000) == 0;
}

bool XKey(const std::string& key) {
    return Xdotool({"key", key});
}
