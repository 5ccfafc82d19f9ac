/*
 * Turns alert batches into the HTTP bodies for each webhook kind. ntfy, Slack and Discord get JSON
 * chat objects, Teams gets an Adaptive Card message, and the generic JSON kind gets event objects
 * built straight from the events and stamped with the version. The chat kinds start from the
 * NoticeText list DesktopNotices gives for the batch, reduced to Words, and ChatBody picks the
 * shape by kind. HookMessages yields one message for a grouped batch and one per event otherwise,
 * each marked as a reminder or not.
 */
#include "hook/HookMessage.h"

#include <array>
#include <cstdio>
#include <utility>

#include "alert/AlertText.h"
#include "platform/base/Clock.h"
#include "platform/json/JsonValue.h"

namespace {

// One table serves both directions, so HookKindName and ParseHookKind always agree; an unknown
// kind gives "" and an unknown name gives nullopt.
constexpr std::array<std::pair<HookKind, std::string_view>, 5> kKindNames = {{
    {HookKind::kNtfy, "ntfy"},
    {HookKind::kSlack, "slack"},
    {HookKind::kDiscord, "discord"},
    {HookKind::kTeams, "teams"},
    {HookKind::kJson, "json"},
}};

constexpr const char* kJsonType = "Content-Type: application/json";
constexpr const char* kTestSummary = "kelmar: テスト送信";
constexpr const char* kTestBody = "kelmar からの通知のテストです。";
// ntfy's priorities: 5 (max) while a host is down, 3 (default) otherwise.
constexpr int kNtfyDownPriority = 5;
constexpr int kNtfyUpPriority = 3;
constexpr const char* kEllipsis = "…";

using Members = std::vector<std::pair<std::string, JsonValue>>;

// What every form is made of: the notice's words and what they tell.
struct Words {
    std::string summary;
    std::string body;
    bool down = false;
    const char* tag = "";
};

// Lead bytes F0–F4 start four bytes, E0–EF three and C2–DF two. ASCII, continuation bytes, C0, C1
// and F5–FF each count as one byte.
std::size_t Utf8Length(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2) return 2;
    return 1;
}

// The bytes of the character at i: its UTF-8 sequence when whole, else one.
std::size_t CharacterAt(std::string_view text, std::size_t i) {
    const std::size_t length = Utf8Length(static_cast<unsigned char>(text[i]));
    // A sequence cut short by the end of the text, or holding a byte that is not 10xxxxxx, counts
    // as a single byte. Broken UTF-8 is therefore walked byte by byte and never read past the end.
    if (length == 1 || i + length > text.size()) return 1;
    for (std::size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
    }
    return length;
}

const char* EventName(AlertEventKind kind) {
    switch (kind) {
        case AlertEventKind::kDown:
            return "down";
        case AlertEventKind::kUp:
            return "up";
        case AlertEventKind::kReminder:
            return "reminder";
    }
    return "";
}

const char* TagOf(AlertEventKind kind) {
    switch (kind) {
        case AlertEventKind::kDown:
            return "rotating_light";
        case AlertEventKind::kUp:
            return "white_check_mark";
        case AlertEventKind::kReminder:
            return "warning";
    }
    return "";
}

Words WordsOf(const NoticeText& notice, const char* tag) {
    return {notice.summary, notice.body, notice.critical, tag};
}

JsonValue EventObject(const AlertEvent& event) {
    return JsonValue::Object({
        {"event", EventName(event.kind)},
        {"host", event.host},
        {"address", event.address},
        {"family", event.family},
        {"failure", ReadableFailureLine(event.failureLine)},
        {"since", IsoTime(event.since)},
        {"time", IsoTime(event.at)},
        {"downSeconds", event.downSeconds},
    });
}

JsonValue WithVersion(const JsonValue& object, const HookForm& form) {
    Members members;
    // keys() and items() run in parallel; copying both keeps the event's member order and puts
    // version last.
    for (std::size_t i = 0; i < object.keys().size(); ++i)
        members.emplace_back(object.keys()[i], object.items()[i]);
    members.emplace_back("version", form.version);
    return JsonValue::Object(members);
}

JsonValue SummaryObject(const AlertBatch& batch, const HookForm& form) {
    std::vector<JsonValue> events;
    events.reserve(batch.events.size());
    for (const AlertEvent& event : batch.events) events.push_back(EventObject(event));
    return JsonValue::Object({
        {"event", "summary"},
        {"quietHours", batch.quietSummary},
        {"time", IsoTime(batch.at)},
        {"events", JsonValue::Array(std::move(events))},
        {"version", form.version},
    });
}

// Adaptive Card text blocks: the summary in bold, then one per line, since
// a card's text does not break at a lone line feed.
JsonValue TeamsCard(const Words& words) {
    std::vector<JsonValue> blocks;
    blocks.push_back(JsonValue::Object({{"type", "TextBlock"},
                                        {"text", words.summary},
                                        {"weight", "Bolder"},
                                        {"size", "Medium"},
                                        {"color", words.down ? "Attention" : "Good"},
                                        {"wrap", true}}));
    // The loop runs while start <= size so the last line is taken even without a final line feed,
    // and empty lines (end == start) add no block. For example, "a\n\nb" gives blocks a and b, and
    // an empty body gives only the summary block.
    std::size_t start = 0;
    while (start <= words.body.size()) {
        std::size_t end = words.body.find('\n', start);
        if (end == std::string::npos) end = words.body.size();
        if (end > start) {
            blocks.push_back(JsonValue::Object({{"type", "TextBlock"},
                                                {"text", words.body.substr(start, end - start)},
                                                {"wrap", true}}));
        }
        start = end + 1;
    }
    const JsonValue card = JsonValue::Object({
        {"$schema", "http://adaptivecards.io/schemas/adaptive-card.json"},
        {"type", "AdaptiveCard"},
        {"version", "1.4"},
        {"body", JsonValue::Array(std::move(blocks))},
    });
    return JsonValue::Object({
        {"type", "message"},
        {"attachments", JsonValue::Array({JsonValue::Object({
                            {"contentType", "application/vnd.microsoft.card.adaptive"},
                            {"contentUrl", JsonValue()},
                            {"content", card},
                        })})},
    });
}

// The chat kinds' body for the words; the JSON kind is made apart.
JsonValue ChatBody(const HookForm& form, const Words& words) {
    // Slack and Discord get summary and body joined by a line feed, and Discord's text is cut to
    // its character limit.
    const std::string text = words.summary + "\n" + words.body;
    switch (form.kind) {
        case HookKind::kNtfy:
            // ntfy takes title and message as separate fields, and the tag as a one-element tags
            // array.
            return JsonValue::Object({
                {"topic", form.topic},
                {"title", words.summary},
                {"message", words.body},
                {"priority", words.down ? kNtfyDownPriority : kNtfyUpPriority},
                {"tags", JsonValue::Array({words.tag})},
            });
        case HookKind::kSlack:
            return JsonValue::Object({{"text", text}});
        case HookKind::kDiscord:
            return JsonValue::Object({{"content", CutToCharacters(text, kDiscordContentLimit)}});
        case HookKind::kTeams:
            return TeamsCard(words);
        case HookKind::kJson:
            break;
    }
    // The JSON kind never reaches here from HookMessages or HookTestMessage, which build its
    // bodies separately; it would get an empty object.
    return JsonValue::Object({});
}

HookMessage MessageOf(const JsonValue& body, bool reminder) {
    // Every message gets the JSON Content-Type as its only header, so HookRequest adds no default
    // header.
    return {WriteJson(body), {kJsonType}, reminder};
}

bool AllReminders(const AlertBatch& batch) {
    // A grouped message counts as a reminder only when every event in it is one.
    return batch.Count(AlertEventKind::kReminder) == batch.events.size();
}

}  // namespace

std::string_view HookKindName(HookKind kind) {
    for (const auto& [k, name] : kKindNames) {
        if (k == kind) return name;
    }
    return "";
}

std::optional<HookKind> ParseHookKind(std::string_view name) {
    for (const auto& [kind, text] : kKindNames) {
        if (text == name) return kind;
    }
    return std::nullopt;
}

std::string CutToCharacters(std::string_view text, std::size_t limit) {
    std::size_t count = 0;
    std::size_t keep = 0;  // bytes of the first limit - 1 characters
    for (std::size_t i = 0; i < text.size(); i += CharacterAt(text, i)) {
        // With limit 3 and "abcde", keep becomes 2 at the third character. At the fourth the count
        // passes 3, so "ab…" is returned, three characters in all. Text of at most limit
        // characters comes back whole.
        if (++count == limit) keep = i;
        if (count > limit) return std::string(text.substr(0, keep)) + kEllipsis;
    }
    return std::string(text);
}

std::string IsoTime(const AlertTime& time) {
    const std::tm& t = time.local;
    // tm_gmtoff is the BSD/glibc field for seconds east of UTC, and the sign is written separately
    // from its size. For example, 32400 gives +09:00 and -12600 gives -03:30.
    const long offset = t.tm_gmtoff;
    const long minutes = (offset < 0 ? -offset : offset) / 60;
    char text[128];
    // tm counts years from 1900 and months from 0.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, offset < 0 ? '-' : '+',
                  minutes / 60, minutes % 60);
    return text;
}

std::vector<HookMessage> HookMessages(const HookForm& form, const AlertBatch& batch) {
    std::vector<HookMessage> messages;
    // An empty batch gives no message at all.
    if (batch.events.empty()) return messages;
    if (form.kind == HookKind::kJson) {
        // A grouped batch becomes one summary object holding every event. Otherwise each event is
        // sent alone, with the version added.
        if (batch.Grouped()) return {MessageOf(SummaryObject(batch, form), AllReminders(batch))};
        for (const AlertEvent& event : batch.events) {
            messages.push_back(MessageOf(WithVersion(EventObject(event), form),
                                         event.kind == AlertEventKind::kReminder));
        }
        return messages;
    }
    const std::vector<NoticeText> notices = DesktopNotices(batch);
    // A grouped batch sends only the first notice, and that notice's critical flag picks the tag
    // rather than any single event's kind.
    if (batch.Grouped() && !notices.empty()) {
        const char* tag = notices.front().critical ? "rotating_light" : "white_check_mark";
        return {MessageOf(ChatBody(form, WordsOf(notices.front(), tag)), AllReminders(batch))};
    }
    // Notices are paired with events by index, stopping at the shorter list. A grouped batch with
    // no notices falls through to here and yields nothing.
    for (std::size_t i = 0; i < notices.size() && i < batch.events.size(); ++i) {
        const AlertEventKind kind = batch.events[i].kind;
        messages.push_back(MessageOf(ChatBody(form, WordsOf(notices[i], TagOf(kind))),
                                     kind == AlertEventKind::kReminder));
    }
    return messages;
}

HookMessage HookTestMessage(const HookForm& form, const AlertTime& at) {
    if (form.kind == HookKind::kJson) {
        return MessageOf(JsonValue::Object(
                             {{"event", "test"}, {"time", IsoTime(at)}, {"version", form.version}}),
                         false);
    }
    // The test message is never a down notice: ntfy gets priority 3, Teams the Good colour, and
    // the tag is bell. The local time follows the fixed body on its own line.
    const Words words{kTestSummary, std::string(kTestBody) + "\n時刻: " + FormatDateTime(at.local),
                      false, "bell"};
    return MessageOf(ChatBody(form, words), false);
}
