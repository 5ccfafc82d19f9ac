/*
 * Stores up to kMaxHookTargets webhook targets in the settings under numbered keys such as
 * HOOK1KIND, and keeps each target's URL, token and headers in the secret store, keyed by label.
 * ReadHookTargets packs the usable slots into a list in slot order. WriteHookTargets writes that
 * list back into slots 1, 2 and so on and clears the slots beyond it. LoadHookEndpoint joins a
 * target to its secrets. Because secrets follow the label, not the slot, a target keeps them when
 * a read and write moves it to a lower slot.
 */
#include "settings/HookSettings.h"

#include <array>

#include "settings/SettingsFile.h"

namespace {

constexpr std::array<std::string_view, 5> kSuffixes = {"KIND", "LABEL", "ON", "CAFILE", "TOPIC"};

}  // namespace

// HookKey(3, "ON") gives "HOOK3ON"; every suffix starts with a letter, so keys of slot 1 and slot
// 10 cannot collide.
std::string HookKey(int number, std::string_view suffix) {
    return "HOOK" + std::to_string(number) + std::string(suffix);
}

std::vector<HookTarget> ReadHookTargets() {
    std::vector<HookTarget> targets;
    for (int n = 1; n <= kMaxHookTargets; ++n) {
        const std::optional<HookKind> kind = ParseHookKind(ReadSetting(HookKey(n, "KIND"), ""));
        // A slot whose kind does not parse is skipped, so gaps close up: with only slots 1 and 3
        // filled, the list has two items.
        if (!kind) continue;
        HookTarget target;
        target.kind = *kind;
        target.label = ReadSetting(HookKey(n, "LABEL"), "");
        // An unnamed target gets its kind's name, a space and its slot number, so slot 2 ends in "
        // 2"; that name is also its secrets' key.
        if (target.label.empty())
            target.label = std::string(HookKindName(*kind)) + " " + std::to_string(n);
        // A missing ON key reads as "1", so only a stored "0" turns a target off.
        target.on = ReadSetting(HookKey(n, "ON"), "1") != "0";
        target.caFile = ReadSetting(HookKey(n, "CAFILE"), "");
        if (*kind == HookKind::kNtfy) target.topic = ReadSetting(HookKey(n, "TOPIC"), "");
        targets.push_back(std::move(target));
    }
    return targets;
}

bool WriteHookTargets(const std::vector<HookTarget>& targets) {
    bool written = true;
    for (int n = 1; n <= kMaxHookTargets; ++n) {
        const std::size_t index = static_cast<std::size_t>(n - 1);
        // Slots past the list's end are cleared, removing only keys that read non-empty, so a
        // longer earlier list leaves no targets behind.
        if (index >= targets.size()) {
            for (std::string_view suffix : kSuffixes) {
                if (!ReadSetting(HookKey(n, suffix), "").empty())
                    written = RemoveSetting(HookKey(n, suffix)) && written;
            }
            continue;
        }
        const HookTarget& target = targets[index];
        // Each write comes before "&& written" so that an earlier failure does not skip the
        // remaining writes; the result is false if any write failed.
        written =
            WriteSetting(HookKey(n, "KIND"), std::string(HookKindName(target.kind))) && written;
        written = WriteSetting(HookKey(n, "LABEL"), target.label) && written;
        written = WriteSetting(HookKey(n, "ON"), target.on ? "1" : "0") && written;
        written = WriteFieldSetting(HookKey(n, "CAFILE"), target.caFile) && written;
        // A non-ntfy target passes an empty topic in place of its own; ReadHookTargets reads the
        // topic back only for ntfy.
        written = WriteFieldSetting(HookKey(n, "TOPIC"),
                                    target.kind == HookKind::kNtfy ? target.topic : "") &&
                  written;
    }
    return written;
}

HookSecretKey HookUrlKey(const std::string& label) {
    // Targets with equal labels get equal keys, and so share one URL, token and header set.
    return {label, "url"};
}

HookSecretKey HookTokenKey(const std::string& label) {
    return {label, "token"};
}

HookSecretKey HookHeadersKey(const std::string& label) {
    return {label, "headers"};
}

HookEndpoint LoadHookEndpoint(const HookTarget& target, UnlockPrompt urlPrompt) {
    HookEndpoint endpoint{target, {}, {}, {}};
    SecretLookup url = LookupHookSecret(HookUrlKey(target.label), urlPrompt);
    if (url.found()) endpoint.url = std::move(url.password);
    // Once the URL's look-up has unlocked the keyring (or was not let to),
    // the others never ask again.
    SecretLookup token = LookupHookSecret(HookTokenKey(target.label), UnlockPrompt::Never);
    if (token.found()) endpoint.token = std::move(token.password);
    // Only a JSON target reads extra headers; other kinds leave headers empty.
    if (target.kind == HookKind::kJson) {
        SecretLookup headers = LookupHookSecret(HookHeadersKey(target.label), UnlockPrompt::Never);
        if (headers.found()) endpoint.headers = std::move(headers.password);
    }
    return endpoint;
}

std::vector<HookEndpoint> LoadHookEndpoints(const std::vector<HookTarget>& targets,
                                            std::vector<std::string>* missing) {
    std::vector<HookEndpoint> endpoints;
    for (const HookTarget& target : targets) {
        // A disabled target still gets an endpoint, with no secrets, so the result has exactly one
        // entry per target, in the same order.
        if (!target.on) {
            endpoints.push_back({target, {}, {}, {}});
            continue;
        }
        endpoints.push_back(LoadHookEndpoint(target, UnlockPrompt::Never));
        // Lookups here never prompt to unlock. Only enabled targets whose URL came back empty are
        // reported, and missing may be null to skip the report.
        if (endpoints.back().url.empty() && missing != nullptr) missing->push_back(target.label);
    }
    return endpoints;
}
