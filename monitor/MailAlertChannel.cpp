/*
 * Keeps every delivered batch's change lines in arrival order, trimming the oldest from the front
 * to kMaxLines after each append or put-back.
 */
#include "monitor/MailAlertChannel.h"

#include <utility>

#include "alert/AlertText.h"

void CMailAlertChannel::Deliver(const AlertBatch& batch) {
    for (std::string& line : MailChangeLines(batch)) m_lines.push_back(std::move(line));
    Bound();
}

std::vector<std::string> CMailAlertChannel::Take() {
    return std::exchange(m_lines, {});
}

void CMailAlertChannel::PutBack(std::vector<std::string> lines) {
    // Taken lines go first and lines delivered meanwhile follow, so the order stays oldest first
    // and Bound drops the taken ones before newer ones.
    lines.insert(lines.end(), std::make_move_iterator(m_lines.begin()),
                 std::make_move_iterator(m_lines.end()));
    m_lines = std::move(lines);
    Bound();
}

void CMailAlertChannel::Bound() {
    if (m_lines.size() <= kMaxLines) return;
    m_lines.erase(m_lines.begin(),
                  m_lines.begin() + static_cast<std::ptrdiff_t>(m_lines.size() - kMaxLines));
}
