// One kelmar per settings directory: a lock file beside KELMAR32.INI held
// with flock (the kernel lets go of it when its process ends, so the lock of
// a dead process is simply taken over), and a Unix-domain socket (mode
// 0600) on which the first process hears a second start and raises its
// window: the later start writes "raise\n", the first answers "ok\n".
#pragma once

#include <functional>
#include <memory>
#include <string>

class CSingleInstance {
public:
    enum class Start { kFirst, kSecond };

    static constexpr int kRaiseWaitMs = 2000;

    explicit CSingleInstance(std::string settingsDirectory);
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // Takes the directory's lock and listens for later starts (kFirst). When
    // another process holds the lock, asks it to raise its window, waiting at
    // most kRaiseWaitMs for it to take the request, and answers kSecond.
    // Where no lock file can be made (a directory without write access)
    // every start is the first.
    Start Claim();

    // What runs, while this process is the first, when a later start asks.
    void SetRaiseHandler(std::function<void()> handler);

    // The lock file, and the socket (in $XDG_RUNTIME_DIR, else /tmp, named
    // after the user and a digest of the directory).
    static std::string LockFilePath(const std::string& settingsDirectory);
    static std::string SocketPath(const std::string& settingsDirectory);

private:
    class Listener;
    void AskFirstToRaise() const;

    std::string m_directory;
    int m_lockFd = -1;
    std::unique_ptr<Listener> m_listener;
};
