// What the mail tests share: stand-ins that record what the delivery shows
// (the progress bar, the message boxes), a fixed local time, and loopback
// sockets on ephemeral ports.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "platform/base/MessageBox.h"
#include "platform/base/ProgressBar.h"
#include "tests/support/LocalTime.h"
#include "tests/support/MessageBoxRecorder.h"

class RecordingProgressBar : public IProgressBar {
public:
    void SetRange(WORD lower, WORD upper) override {
        lower_ = lower;
        upper_ = upper;
    }
    int SetPos(int pos) override {
        const int previous = pos_;
        pos_ = pos;
        positions_.push_back(pos);
        return previous;
    }
    int GetPos() const override { return pos_; }

    WORD lower() const { return lower_; }
    WORD upper() const { return upper_; }
    const std::vector<int>& positions() const { return positions_; }

private:
    WORD lower_ = 0;
    WORD upper_ = 100;
    int pos_ = -1;
    std::vector<int> positions_;
};

// 2001-03-05 09:07:02 at UTC+9.
inline std::tm FixedLocalTime() {
    return LocalTime(2001, 3, 5, 9, 7, 2, 9L * 3600);
}

// A TCP socket bound to 127.0.0.1 on an ephemeral port, listening when
// backlog is not negative; a bound port that does not listen refuses
// connections, and no one else can take it meanwhile. Closes on destruction.
class LoopbackPort {
public:
    explicit LoopbackPort(int backlog) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        const bool ok = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
                        (backlog < 0 || listen(fd_, backlog) == 0) &&
                        getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) == 0;
        if (!ok) ADD_FAILURE() << "no loopback socket";
        port_ = ntohs(sa.sin_port);
    }
    ~LoopbackPort() {
        if (fd_ >= 0) close(fd_);
    }
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;

    int fd() const { return fd_; }
    unsigned port() const { return port_; }

private:
    int fd_ = -1;
    unsigned port_ = 0;
};
