/*
 * Turns alert batches into the Japanese text of desktop notices, mail lines and the tray tip.
 * DesktopNotices gives one notice per event keyed by HostNoticeKey. A grouped batch instead gets a
 * single notice with counts, the hosts named by kind and the batch time. MailChangeLines gives one
 * line per event, headed by a counts line when the batch is a quiet-hours summary. Times go
 * through Stamp, lengths through FormatDuration, and failure lines through ReadableFailureLine.
 */
#include "alert/AlertText.h"

#include <array>

#include "platform/base/Clock.h"

namespace {

// A grouped notice names at most this many hosts of each kind.
constexpr std::size_t kNamesPerKind = 20;

// The fixed order in which counts and name lines list the kinds: down, up, then reminder.
constexpr std::array<AlertEventKind, 3> kKinds = {AlertEventKind::kDown, AlertEventKind::kUp,
                                                  AlertEventKind::kReminder};

const char* StateWord(AlertEventKind kind) {
    switch (kind) {
        case AlertEventKind::kDown:
            return "停止";
        case AlertEventKind::kUp:
            return "復旧";
        case AlertEventKind::kReminder:
            return "停止中";
    }
    return "";
}

std::string HostWithAddress(const AlertEvent& event) {
    // The host text stands alone when no address is known or the address equals it, as with a host
    // entered as an address.
    if (event.address.empty() || event.address == event.host) return event.host;
    return event.host + " (" + event.address + ")";
}

// Writes exactly width digits, right-aligned and zero-padded: 7 with width 2 gives "07". Callers
// keep value below 10 to the power of width.
void PutDigits(char* at, int value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        at[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

// FormatDateTime's text; without printf for the fields of a real date,
// since a lost switch puts a thousand of them in one batch.
std::string Stamp(const AlertTime& time) {
    const std::tm& t = time.local;
    const long long year = 1900LL + t.tm_year;
    // The check tests only that each field fits its fixed-width slot, not that the date is valid;
    // anything outside those ranges goes to FormatDateTime.
    const bool plain = year >= 0 && year <= 9999 && t.tm_mon >= 0 && t.tm_mon <= 11 &&
                       t.tm_mday >= 0 && t.tm_mday <= 99 && t.tm_hour >= 0 && t.tm_hour <= 99 &&
                       t.tm_min >= 0 && t.tm_min <= 99 && t.tm_sec >= 0 && t.tm_sec <= 99;
    if (!plain) return FormatDateTime(t);
    char text[] = "0000/00/00 00:00:00";
    PutDigits(text, static_cast<int>(year), 4);
    PutDigits(text + 5, t.tm_mon + 1, 2);
    PutDigits(text + 8, t.tm_mday, 2);
    PutDigits(text + 11, t.tm_hour, 2);
    PutDigits(text + 14, t.tm_min, 2);
    PutDigits(text + 17, t.tm_sec, 2);
    // The length leaves out the array's terminating zero.
    return {text, sizeof text - 1};
}

// "3 台停止、1 台復旧、2 台停止中": the kinds the batch holds.
std::string CountsPhrase(const AlertBatch& batch) {
    std::string phrase;
    for (AlertEventKind kind : kKinds) {
        const std::size_t n = batch.Count(kind);
        if (n == 0) continue;
        if (!phrase.empty()) phrase += "、";
        phrase += std::to_string(n) + " 台" + StateWord(kind);
    }
    return phrase;
}

// "停止: a、b、c" for each kind the batch holds, at most kNamesPerKind names.
std::string HostsByKind(const AlertBatch& batch) {
    std::string body;
    for (AlertEventKind kind : kKinds) {
        std::string line;
        std::size_t named = 0;
        for (const AlertEvent& event : batch.events) {
            if (event.kind != kind) continue;
            // The increment runs on every matching event, so the 21st breaks the loop. With 25
            // down hosts, 20 are named and " ほか 5 台" is appended.
            if (named++ == kNamesPerKind) break;
            line += (line.empty() ? "" : "、") + event.host;
        }
        if (line.empty()) continue;
        const std::size_t total = batch.Count(kind);
        if (total > kNamesPerKind) line += " ほか " + std::to_string(total - kNamesPerKind) + " 台";
        body += (body.empty() ? "" : "\n") + std::string(StateWord(kind)) + ": " + line;
    }
    return body;
}

bool AnyDown(const AlertBatch& batch) {
    // Reminders count as down, which makes a grouped notice critical.
    return batch.Count(AlertEventKind::kDown) + batch.Count(AlertEventKind::kReminder) > 0;
}

}  // namespace

std::string HostNoticeKey(std::string_view host) {
    return "host:" + std::string(host);
}

namespace {

NoticeText HostNotice(const AlertEvent& event) {
    NoticeText notice;
    notice.key = HostNoticeKey(event.host);
    // The address line appears only when an address is known.
    const std::string address = event.address.empty() ? "" : "アドレス: " + event.address + "\n";
    switch (event.kind) {
        case AlertEventKind::kDown:
            notice.summary = "ホスト停止: " + event.host;
            notice.body =
                address + ReadableFailureLine(event.failureLine) + "\n停止: " + Stamp(event.since);
            notice.critical = true;
            break;
        case AlertEventKind::kUp:
            notice.summary = "ホスト復旧: " + event.host;
            notice.body = address + "復旧: " + Stamp(event.since) +
                          "\n停止していた時間: " + FormatDuration(event.downSeconds);
            break;
        case AlertEventKind::kReminder:
            notice.summary = "ホスト停止中: " + event.host;
            notice.body = address + ReadableFailureLine(event.failureLine) +
                          "\n停止: " + Stamp(event.since) + " から " +
                          FormatDuration(event.downSeconds);
            notice.critical = true;
            break;
    }
    return notice;
}

}  // namespace

// Each run of spaces, tabs, CR and LF inside the text becomes one space, and leading and trailing
// runs are dropped. "a\t\tb\t" gives "a b".
std::string ReadableFailureLine(std::string_view line) {
    std::string text;
    bool blank = false;
    for (char c : line) {
        const bool isBlank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        if (isBlank) {
            blank = !text.empty();
            continue;
        }
        if (blank) text += ' ';
        blank = false;
        text += c;
    }
    return text;
}

// Negative lengths clamp to 0, and only the two largest units are shown. 90061 s gives "1 日 1 時間",
// 3700 s gives "1 時間 1 分", and 59 s gives "59 秒".
std::string FormatDuration(long long seconds) {
    if (seconds < 0) seconds = 0;
    const long long minutes = seconds / 60;
    const long long hours = minutes / 60;
    const long long days = hours / 24;
    if (days > 0) return std::to_string(days) + " 日 " + std::to_string(hours % 24) + " 時間";
    if (hours > 0) return std::to_string(hours) + " 時間 " + std::to_string(minutes % 60) + " 分";
    if (minutes > 0) return std::to_string(minutes) + " 分";
    return std::to_string(seconds) + " 秒";
}

std::vector<std::string> MailChangeLines(const AlertBatch& batch) {
    std::vector<std::string> lines;
    // One line per event, plus one for the summary's header.
    lines.reserve(batch.events.size() + 1);
    if (batch.quietSummary) lines.push_back("通知しない時間帯の変化: " + CountsPhrase(batch));
    for (const AlertEvent& event : batch.events) {
        std::string line;
        line.reserve(64 + event.host.size() + event.address.size() + event.failureLine.size());
        line.append(StateWord(event.kind)).append(": ").append(HostWithAddress(event));
        line.append(" ").append(Stamp(event.since)).append(" から");
        // Up lines show the outage's length. Down and reminder lines show the failure when there
        // is one, and reminders also show the running length.
        if (event.kind == AlertEventKind::kUp) {
            line.append(" (停止していた時間 ")
                .append(FormatDuration(event.downSeconds))
                .append(")");
        } else {
            if (event.kind == AlertEventKind::kReminder)
                line.append(" (").append(FormatDuration(event.downSeconds)).append(")");
            const std::string failure = ReadableFailureLine(event.failureLine);
            if (!failure.empty()) line.append(": ").append(failure);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<NoticeText> DesktopNotices(const AlertBatch& batch) {
    // Three events or fewer outside a quiet summary get one notice each.
    if (!batch.Grouped()) {
        std::vector<NoticeText> notices;
        notices.reserve(batch.events.size());
        for (const AlertEvent& event : batch.events) notices.push_back(HostNotice(event));
        return notices;
    }
    NoticeText notice;
    notice.key = batch.quietSummary ? "quiet" : "group";
    notice.summary = (batch.quietSummary ? "通知しない時間帯の変化: " : "") + CountsPhrase(batch);
    notice.body = HostsByKind(batch) + "\n時刻: " + Stamp(batch.at);
    // A grouped notice is critical when it holds any down or reminder event.
    notice.critical = AnyDown(batch);
    return {notice};
}

std::string TrayToolTip(const HostCounts& counts) {
    // With nothing judged up or down yet, the tip says unchecked even when unknown hosts exist.
    // Otherwise the unknown count is added only when it is above zero.
    if (counts.up == 0 && counts.down == 0) return "kelmar: 未チェック";
    std::string tip = "kelmar: " + std::to_string(counts.up) + " 台正常、" +
                      std::to_string(counts.down) + " 台停止";
    if (counts.unknown > 0) tip += "、" + std::to_string(counts.unknown) + " 台未確認";
    return tip;
}
