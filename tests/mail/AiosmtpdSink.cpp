/*
 * Runs the SMTP sink script under Python as a child process whose standard output is a pipe. It
 * reads the port the child prints, then waits for it within a bound, killing it when it overstays,
 * and caches the exit status. ReadPort must come before the final Wait, and the destructor reaps
 * the child and closes the pipe. Helpers for whole-file reads, bounded runs of other commands and
 * a self-removing temporary folder sit beside it.
 */
#include "tests/mail/AiosmtpdSink.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/base/Atoi.h"
#include "tests/support/ChildWait.h"

extern char** environ;

namespace {

// The pointers point into args, so they are valid only while args lives unchanged; the nullptr
// ends the list as exec requires.
std::vector<char*> Argv(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// The exit status of pid once it ends within the bound; -2 while it runs.
int WaitForExit(pid_t pid, std::chrono::seconds bound) {
    // 20 seconds becomes 20000 ms for WaitForChild.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(bound).count();
    return WaitForChild(pid, static_cast<int>(ms));
}

}  // namespace

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int RunProcess(const std::vector<std::string>& args, std::chrono::seconds bound) {
    pid_t pid = -1;
    std::vector<char*> argv = Argv(args);
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    const int status = WaitForExit(pid, bound);
    if (status != -2) return status;
    // The process overran its bound: it is killed and reaped for up to 5 seconds, and -1 is
    // reported.
    kill(pid, SIGKILL);
    WaitForExit(pid, std::chrono::seconds(5));
    return -1;
}

SinkProcess::SinkProcess(const std::filesystem::path& outDir,
                         const std::vector<std::string>& extra) {
    int out[2];
    // O_CLOEXEC keeps both ends out of other children, while the dup2 action gives the sink a
    // plain standard output.
    if (pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<std::string> args = {
        kPython, "-I", std::string(KELMAR_MAIL_TEST_DIR) + "/smtp_sink.py", outDir.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv = Argv(args);
    if (posix_spawn(&pid_, kPython, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Closing the parent's copy of the write end lets read return 0 once the sink exits.
    close(out[1]);
    stdout_ = out[0];
}

SinkProcess::~SinkProcess() {
    // A Wait(0) of -2 means the sink still runs, so it is killed before the bounded reap.
    if (pid_ > 0 && Wait(std::chrono::seconds(0)) < -1) kill(pid_, SIGKILL);
    Wait(std::chrono::seconds(5));
    if (stdout_ >= 0) close(stdout_);
}

unsigned SinkProcess::ReadPort() {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls in 100 ms steps for up to 20 seconds until a newline arrives; end of file returns 0,
    // and a timeout parses whatever partial text was read.
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{stdout_, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[64];
        const ssize_t n = read(stdout_, buf, sizeof buf);
        if (n <= 0) return 0;
        line.append(buf, static_cast<std::size_t>(n));
    }
    return static_cast<unsigned>(Atoi(line));
}

int SinkProcess::Wait(std::chrono::seconds bound) {
    if (pid_ <= 0) return -1;
    // The cached status lets later calls return at once after the child has been reaped.
    if (exited_) return status_;
    const int status = WaitForExit(pid_, bound);
    if (status == -2) return -2;
    exited_ = true;
    status_ = status;
    return status_;
}

TempDir::TempDir() {
    char pattern[] = "/tmp/kelmar-mail-XXXXXX";
    // mkdtemp fills in the X's; on failure path_ stays empty, and callers check for that.
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}
