#include "platform/desktop/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

constexpr const char* kLockFileName = "/KELMAR32.INI.lock";
constexpr const char* kRaiseRequest = "raise\n";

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

}  // namespace

class CSingleInstance::Listener {
public:
    explicit Listener(const QString& path) {
        // We hold the lock: a socket file left there is a dead process's.
        QLocalServer::removeServer(path);
        m_server.setSocketOptions(QLocalServer::UserAccessOption);
        if (!m_server.listen(path)) return;
        QObject::connect(&m_server, &QLocalServer::newConnection, [this] { TakeRequests(); });
    }

    std::function<void()> onRaise;

private:
    // The later start closes its end once it has the answer (closing ours
    // first could lose the answer); a socket whose peer never closes goes
    // with the server, whose child it is.
    void TakeRequests() {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            socket->write("ok\n");
            socket->flush();
            if (onRaise) onRaise();
        }
    }

    QLocalServer m_server;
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
    m_listener = std::make_unique<Listener>(QString::fromStdString(SocketPath(m_directory)));
    return Start::kFirst;
}

void CSingleInstance::SetRaiseHandler(std::function<void()> handler) {
    if (m_listener) m_listener->onRaise = std::move(handler);
}

// The first may be inside a check; it takes the request when the check
// ends. This process has no window yet, so waiting here blocks nobody.
void CSingleInstance::AskFirstToRaise() const {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(SocketPath(m_directory)));
    if (!socket.waitForConnected(kRaiseWaitMs)) return;
    socket.write(kRaiseRequest);
    if (!socket.waitForBytesWritten(kRaiseWaitMs)) return;
    socket.waitForReadyRead(kRaiseWaitMs);
}
