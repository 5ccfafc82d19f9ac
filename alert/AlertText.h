// The words of the alerts, in Japanese: the desktop notifications, the
// change lines that open a change mail, and the tray's tooltip. Pure
// functions of a batch or the counts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "alert/AlertEvent.h"
#include "alert/AlertGate.h"

// The failure line on one line: tabs and line breaks become single blanks,
// and blanks at either end go.
std::string ReadableFailureLine(std::string_view line);

// "42 秒", "5 分", "1 時間 5 分", "2 日 3 時間": the two largest units.
std::string FormatDuration(long long seconds);

// One line per event: state, host, address, since when (and for an outage
// its failure); a summary opens with a line of its own.
std::vector<std::string> MailChangeLines(const AlertBatch& batch);

// One desktop notification. Notices with the same key replace each other.
struct NoticeText {
    std::string key;  // "host:<host>", "group" or "quiet"
    std::string summary;
    std::string body;
    bool critical = false;  // a host is down: urgent, and stays until dismissed
};

// The key of a host's own notice.
std::string HostNoticeKey(std::string_view host);

// A notice for each event; a grouped batch (AlertBatch::Grouped) gives one.
std::vector<NoticeText> DesktopNotices(const AlertBatch& batch);

// "kelmar: 6 台正常、1 台停止" (and "、2 台未確認" while some are not judged);
// "kelmar: 未チェック" while none is.
std::string TrayToolTip(const HostCounts& counts);
