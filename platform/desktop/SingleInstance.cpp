#include "platform/desktop/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr const char* kLockFileName = "/KELMAR32.INI.lock";
constexpr const char* kRaiseRequest = "raise\n";
constexpr const char* kRaiseAnswer = "ok\n";

// FNV-1a, 64 bits: the same directory gives the same name in every build.
std::uint64_t Digest(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

bool IsDirectory(const char* path) {
    struct stat st {};
    return path != nullptr && path[0] == '/' && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

void WritePid(int fd) {
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) == 0) {
        // The number is for a person looking; the lock is the flock.
        [[maybe_unused]] const ssize_t written = pwrite(fd, pid.data(), pid.size(), 0);
    }
}

// False when the path does not fit in a socket address.
bool SocketAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A listening socket at path that only this user can reach: bound in a
// private directory beside it and renamed into place, so it is never open
// to others for a moment. -1 on failure.
int ListenAt(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    std::string privateDir = path.substr(0, slash) + "/.kelmar32-XXXXXX";
    if (mkdtemp(privateDir.data()) == nullptr) return -1;
    const std::string bound = privateDir + "/s";
    sockaddr_un address{};
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const bool ok = fd >= 0 && SocketAddress(bound, address) &&
                    bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                    chmod(bound.c_str(), 0600) == 0 && listen(fd, 8) == 0 &&
                    rename(bound.c_str(), path.c_str()) == 0;
    unlink(bound.c_str());
    rmdir(privateDir.c_str());
    if (!ok && fd >= 0) {
        close(fd);
        fd = -1;
    }
    return fd;
}

}  // namespace

// A Unix-domain socket watched from the event loop: no network library is
// needed for it, and kelmar loads none at start.
class CSingleInstance::Listener {
public:
    explicit Listener(const std::string& path) : m_path(path) {
        // We hold the lock: a socket file left there is a dead process's.
        unlink(path.c_str());
        m_fd = ListenAt(path);
        if (m_fd < 0) return;
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { TakeRequests(); });
    }
    ~Listener() {
        m_callers.clear();
        m_notifier.reset();
        if (m_fd < 0) return;
        close(m_fd);
        unlink(m_path.c_str());
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    std::function<void()> onRaise;

private:
    // A later start's connection, answered and kept until the later start
    // closes it: closing ours while its request lies unread would reset the
    // connection, and the answer with it.
    struct Caller {
        int fd = -1;
        std::unique_ptr<QSocketNotifier> notifier;
        ~Caller() {
            notifier.reset();
            close(fd);
        }
    };
    // Callers that never close go first beyond this many.
    static constexpr std::size_t kMaxCallers = 16;

    void TakeRequests() {
        for (int n = 0; n < 64; ++n) {
            const int fd = accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) return;
            [[maybe_unused]] const ssize_t sent =
                send(fd, kRaiseAnswer, std::strlen(kRaiseAnswer), MSG_NOSIGNAL);
            if (m_callers.size() == kMaxCallers) m_callers.erase(m_callers.begin());
            auto caller = std::make_unique<Caller>();
            caller->fd = fd;
            caller->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
            QObject::connect(caller->notifier.get(), &QSocketNotifier::activated,
                             [this, fd] { ReadFrom(fd); });
            m_callers.push_back(std::move(caller));
            if (onRaise) onRaise();
        }
    }

    // The request is read and dropped; its end (or an error) lets go.
    void ReadFrom(int fd) {
        char buffer[64];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n > 0 || (n < 0 && (errno == EAGAIN || errno == EINTR))) return;
        const auto gone =
            std::find_if(m_callers.begin(), m_callers.end(),
                         [fd](const std::unique_ptr<Caller>& c) { return c->fd == fd; });
        if (gone == m_callers.end()) return;
        // Its notifier is the sender of this call: deleted once the call is over.
        (*gone)->notifier->setEnabled(false);
        (*gone)->notifier.release()->deleteLater();
        m_callers.erase(gone);
    }

    std::string m_path;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::vector<std::unique_ptr<Caller>> m_callers;
};

CSingleInstance::CSingleInstance(std::string settingsDirectory)
    : m_directory(std::move(settingsDirectory)) {}

CSingleInstance::~CSingleInstance() {
    m_listener.reset();
    // The file stays: taking it away would let two processes lock two files.
    if (m_lockFd >= 0) close(m_lockFd);
}

std::string CSingleInstance::LockFilePath(const std::string& settingsDirectory) {
    return settingsDirectory + kLockFileName;
}

std::string CSingleInstance::SocketPath(const std::string& settingsDirectory) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string base = IsDirectory(runtime) ? runtime : "/tmp";
    char name[64];
    std::snprintf(name, sizeof name, "/kelmar32-%u-%016llx.sock", static_cast<unsigned>(getuid()),
                  static_cast<unsigned long long>(Digest(settingsDirectory)));
    return base + name;
}

CSingleInstance::Start CSingleInstance::Claim() {
    const std::string lockPath = LockFilePath(m_directory);
    const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return Start::kFirst;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        close(fd);
        if (!held) return Start::kFirst;
        AskFirstToRaise();
        return Start::kSecond;
    }
    m_lockFd = fd;
    WritePid(fd);
    m_listener = std::make_unique<Listener>(SocketPath(m_directory));
    return Start::kFirst;
}

void CSingleInstance::SetRaiseHandler(std::function<void()> handler) {
    if (m_listener) m_listener->onRaise = std::move(handler);
}

// The first may be inside a check; it takes the request when the check
// ends. This process has no window yet, so waiting here blocks nobody.
void CSingleInstance::AskFirstToRaise() const {
    sockaddr_un address{};
    if (!SocketAddress(SocketPath(m_directory), address)) return;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    // connect waits while the first's queue of later starts is full: bounded too.
    const timeval wait{kRaiseWaitMs / 1000, suseconds_t{kRaiseWaitMs % 1000} * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        send(fd, kRaiseRequest, std::strlen(kRaiseRequest), MSG_NOSIGNAL) > 0) {
        // The answer, or the first's end closing, or the time running out.
        pollfd answer{fd, POLLIN, 0};
        [[maybe_unused]] const int ready = poll(&answer, 1, kRaiseWaitMs);
    }
    close(fd);
}
