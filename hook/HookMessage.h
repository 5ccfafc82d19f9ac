// The message forms of the webhook targets: what each kind of target is
// sent for a batch of the alert gate, or for a test send. Pure functions;
// the texts are the desktop notices' (AlertText.h), in Japanese. The URL
// and any token stay out of these: the sender adds them.
//   ntfy     JSON publish to the server's root: topic, title, message,
//            priority (5 while a host is down, else 3), tags
//   slack    incoming webhook (Slack, Mattermost, Rocket.Chat): {"text"}
//   discord  {"content"}, at most 2,000 characters
//   teams    workflow webhook: a message with one Adaptive Card attachment
//   json     one object per message: event (down, up, reminder, summary or
//            test), host, address, family, failure, since, time, downSeconds,
//            version; a summary carries its events in "events"
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "alert/AlertEvent.h"

enum class HookKind { kNtfy, kSlack, kDiscord, kTeams, kJson };

// "ntfy", "slack", "discord", "teams", "json": the HOOK<n>KIND values.
std::string_view HookKindName(HookKind kind);
std::optional<HookKind> ParseHookKind(std::string_view name);

// Discord refuses a content of more characters than this.
inline constexpr std::size_t kDiscordContentLimit = 2000;

// What a target's form needs besides the batch.
struct HookForm {
    HookKind kind = HookKind::kSlack;
    std::string topic;    // ntfy only
    std::string version;  // kelmar's, for the JSON object
};

struct HookMessage {
    std::string body;                  // JSON text
    std::vector<std::string> headers;  // "Name: value" lines besides the token's
    // Only reminders in it: the first to go from a full queue.
    bool reminder = false;
};

// The messages for a batch: one per event, or one for a grouped batch
// (AlertBatch::Grouped), as the desktop has its notices.
std::vector<HookMessage> HookMessages(const HookForm& form, const AlertBatch& batch);

// The message of the settings' test send, stamped with the time given.
HookMessage HookTestMessage(const HookForm& form, const AlertTime& at);

// The text cut to at most limit characters (code points), on a character
// boundary, ending in "…" when cut. Bytes that are not UTF-8 count one each.
std::string CutToCharacters(std::string_view text, std::size_t limit);

// "2001-03-05T18:07:00+09:00": the local time with its offset (ISO 8601).
std::string IsoTime(const AlertTime& time);
