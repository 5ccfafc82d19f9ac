// Stand-ins that record what the mail delivery shows: the progress bar and
// the message boxes.
#pragma once

#include <string>
#include <vector>

#include "platform/MessageBox.h"
#include "platform/ProgressBar.h"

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

// Answers every box with OK and keeps it, for as long as it lives.
class MessageBoxRecorder {
public:
    MessageBoxRecorder() {
        SetMessageBoxHookForTesting([this](const MessageBoxRequest& box) {
            boxes_.push_back(box);
            return IDOK;
        });
    }
    ~MessageBoxRecorder() { SetMessageBoxHookForTesting(nullptr); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    const std::vector<MessageBoxRequest>& boxes() const { return boxes_; }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const MessageBoxRequest& box : boxes_) out.push_back(box.text);
        return out;
    }

private:
    std::vector<MessageBoxRequest> boxes_;
};
