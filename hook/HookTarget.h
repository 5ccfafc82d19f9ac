// A webhook target as the settings keep it (HOOK<n>KIND, LABEL, ON, CAFILE,
// TOPIC), and as the sender needs it: with its URL and token, which only
// the Secret Service keeps.
#pragma once

#include <string>

#include "hook/HookMessage.h"
#include "platform/base/SecretString.h"

inline constexpr int kMaxHookTargets = 8;

struct HookTarget {
    HookKind kind = HookKind::kSlack;
    std::string label;  // names the target and its keyring items; unique
    bool on = true;
    std::string caFile;  // trusted besides the system's store; empty: none
    std::string topic;   // ntfy only

    bool operator==(const HookTarget&) const = default;
};

struct HookEndpoint {
    HookTarget target;
    SecretString url;
    SecretString token;    // ntfy and JSON: sent as "Authorization: Bearer"; may be empty
    SecretString headers;  // JSON only: extra headers as entered (HookHeaders.h); may be empty
};

// What may be shown of a URL: its scheme and host, the rest as "…"
// ("https://hooks.example/…"); "…" alone when it has no host part.
std::string ShortenedUrl(std::string_view url);
