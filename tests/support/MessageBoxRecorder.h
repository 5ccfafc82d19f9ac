// Sees every message box while it lives; answers each with the next queued
// answer (IDOK when none). onBox runs inside the box, as a nested loop would.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/MessageBox.h"
#include "tests/support/ScopedSeam.h"

class MessageBoxRecorder {
public:
    std::vector<MessageBoxRequest> boxes;
    std::deque<int> answers;
    std::function<void(const MessageBoxRequest&)> onBox;

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& box : boxes) texts.push_back(box.text);
        return texts;
    }

private:
    int Answer(const MessageBoxRequest& request) {
        boxes.push_back(request);
        if (onBox) onBox(request);
        if (answers.empty()) return IDOK;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }

    ScopedSeam<MessageBoxPresenter> hook_{
        SetMessageBoxHookForTesting,
        [this](const MessageBoxRequest& request) { return Answer(request); }};
};
