// What the mail tests share: stand-ins that record what the delivery shows
// (the progress bar, the message boxes), a fixed local time, and loopback
// sockets on ephemeral ports. No POSIX socket header comes through here:
// the tests that include Socket.h include this too.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "platform/base/MessageBox.h"
#include "platform/base/ProgressBar.h"
#include "tests/support/LocalTime.h"
#include "tests/support/LoopbackPort.h"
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

// Replies come at once from loopback, but a busy machine may hold a thread
// for a while; only silence is meant to reach the limit.
inline constexpr int kWaitLimitMs = 10000;

// The client's greeting, as every test's delivery sends it.
inline constexpr const char* kEhlo = "EHLO example.jp\r\n";

// 2001-03-05 09:07:02 at UTC+9.
inline std::tm FixedLocalTime() {
    return LocalTime(2001, 3, 5, 9, 7, 2, 9L * 3600);
}
