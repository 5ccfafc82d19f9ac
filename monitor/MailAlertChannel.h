// The change mail's channel (MAILMODE 1): every batch's change lines are
// kept until a scheduled check mails them at the top of the results list.
// Changes that a ping run or a selection saw wait for the next scheduled
// check, so none is lost to the mail because the operator looked first.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "alert/AlertChannel.h"

class CMailAlertChannel : public IAlertChannel {
public:
    // The oldest lines go beyond this many, so an unreachable server never
    // makes the mail grow without end.
    static constexpr std::size_t kMaxLines = 10000;

    void Deliver(const AlertBatch& batch) override;

    bool HasLines() const { return !m_lines.empty(); }
    // The kept lines, no longer kept.
    std::vector<std::string> Take();
    // Lines taken for a mail that did not go, kept again before newer ones.
    void PutBack(std::vector<std::string> lines);
    void Clear() { m_lines.clear(); }

private:
    void Bound();

    std::vector<std::string> m_lines;
};
