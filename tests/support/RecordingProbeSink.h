// A probe sink that keeps what a probe showed: the results lines, every status
// text in order, the banner text.
#pragma once

#include <string>
#include <vector>

#include "ping/ProbeSink.h"

class RecordingProbeSink : public IProbeSink {
public:
    explicit RecordingProbeSink(std::string status = "") : m_status(std::move(status)) {}

    void AppendResultLine(const std::string& line) override { lines.push_back(line); }
    std::string GetStatusText() override { return m_status; }
    void SetStatusText(const std::string& text) override {
        m_status = text;
        statusHistory.push_back(text);
    }
    void SetBannerText(const std::string& text) override { banner = text; }

    const std::string& Status() const { return m_status; }

    std::vector<std::string> lines;
    std::vector<std::string> statusHistory;
    std::string banner;

private:
    std::string m_status;
};
