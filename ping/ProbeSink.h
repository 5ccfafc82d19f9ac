// Where a host probe's visible effects go: the monitor window's results list,
// status line and banner field. The search probe has none.
#pragma once

#include <string>

class IProbeSink {
public:
    virtual ~IProbeSink() = default;
    // Appends one line at the end of the results list (and shows it at once).
    virtual void AppendResultLine(const std::string& line) = 0;
    virtual std::string GetStatusText() = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void SetBannerText(const std::string& text) = 0;
};
