/*
 * Runs the webhook sink for a test. The constructor makes a temporary folder, runs the certificate
 * script in it with a 60 s bound, and then starts the Python sink with its standard output on a
 * pipe. It reads the listening port from the sink's first line and records a reason in m_problem
 * when a step fails. Requests rereads the sink's requests.jsonl file on every call, and
 * WaitForRequests polls it. The destructor kills and reaps the child and then removes the folder.
 */
#include "tests/support/HookSink.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <unistd.h>

#include <QJsonDocument>
#include <fstream>
#include <thread>

#include "tests/support/ChildWait.h"

extern char** environ;

namespace {

constexpr const char* kPython = "/usr/bin/python3";

// posix_spawn does not search PATH, so args[0] must be a full path. The strings in args must
// outlive the call, since argv points into them.
pid_t Spawn(const std::vector<std::string>& args, int outFd) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The pipe's write end becomes the child's standard output.
    if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The first line the child prints, read within 20 s.
std::string FirstLine(int fd) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polling in 100 ms slices lets the deadline be checked even while the child prints nothing.
    // The result can lack a newline when the time runs out, or hold bytes past the first line.
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[64];
        const ssize_t n = read(fd, buf, sizeof buf);
        // End of file or a read error ends the wait at once.
        if (n <= 0) break;
        line.append(buf, static_cast<std::size_t>(n));
    }
    return line;
}

const char* CertName(HookSink::Cert cert) {
    switch (cert) {
        case HookSink::Cert::kServer:
            return "server";
        case HookSink::Cert::kOtherHost:
            return "other-host";
        case HookSink::Cert::kStranger:
            return "stranger";
    }
    // Reached only for a value outside the enumeration.
    return "server";
}

}  // namespace

HookSink::HookSink(Cert cert) {
    char pattern[] = "/tmp/kelmar-hook-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        m_problem = "no temporary folder";
        return;
    }
    m_dir = pattern;
    const std::string source = KELMAR_SUPPORT_DIR;
    const pid_t certs =
        Spawn({"/bin/sh", std::string(KELMAR_MAIL_TEST_DIR) + "/make_test_certs.sh", m_dir}, -1);
    if (certs <= 0 || WaitForChild(certs, 60 * 1000) != 0) {
        m_problem = "make_test_certs.sh failed (is openssl installed?)";
        return;
    }
    int out[2];
    // O_CLOEXEC keeps both pipe ends out of the children, while the duplicate made for the child's
    // standard output stays open.
    if (pipe2(out, O_CLOEXEC) != 0) return;
    const std::string name = CertName(cert);
    // -I runs Python in isolated mode, so the user's environment variables and site packages are
    // not used.
    m_pid = Spawn({kPython, "-I", source + "/hook_sink.py", m_dir.string(), "--cert",
                   (m_dir / (name + ".pem")).string(), "--key", (m_dir / (name + ".key")).string()},
                  out[1]);
    // The parent closes its copy of the write end, so a child that dies before printing gives end
    // of file instead of a 20 s wait.
    close(out[1]);
    const std::string line = m_pid > 0 ? FirstLine(out[0]) : "";
    close(out[0]);
    // A line that is not a number parses as 0, which marks the sink as not ready.
    m_port = static_cast<unsigned>(std::strtoul(line.c_str(), nullptr, 10));
    if (m_port == 0) m_problem = "hook_sink.py did not start";
}

HookSink::~HookSink() {
    if (m_pid > 0) {
        // SIGKILL cannot be ignored, and waiting afterwards reaps the child so that it does not
        // linger.
        kill(m_pid, SIGKILL);
        WaitForChild(m_pid, 5000);
    }
    std::error_code ignored;
    // The error_code overload makes removal failures silent instead of throwing from a destructor.
    if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ignored);
}

std::string HookSink::Url(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(m_port) + "/" + std::string(path);
}

std::string HookSink::CaFile() const {
    return (m_dir / "ca.pem").string();
}

std::vector<QJsonObject> HookSink::Requests() const {
    std::vector<QJsonObject> requests;
    // A file that does not exist yet yields an empty list.
    std::ifstream in(m_dir / "requests.jsonl", std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line));
        // Lines that are not JSON objects, such as a line still being written, are skipped.
        if (document.isObject()) requests.push_back(document.object());
    }
    return requests;
}

bool HookSink::WaitForRequests(std::size_t count, std::chrono::milliseconds bound) const {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (Requests().size() < count) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // Each round rereads the whole file.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
