// The webhook targets of KELMAR32.INI: for n = 1 to 8, HOOK<n>KIND (ntfy,
// slack, discord, teams or json), HOOK<n>LABEL, HOOK<n>ON (0/1),
// HOOK<n>CAFILE and, for ntfy, HOOK<n>TOPIC. A slot whose kind is missing or
// unknown holds no target. The URL, the token and the extra headers are
// never in the file: they are the Secret Service's items under the target's
// label.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hook/HookTarget.h"
#include "platform/secret/SecretStore.h"

// "HOOK3KIND" for (3, "KIND").
std::string HookKey(int number, std::string_view suffix);

// The targets of slots 1 to 8, in slot order. A missing or empty label reads
// as the kind's name and the slot's number ("slack 2"); ON is on unless "0".
std::vector<HookTarget> ReadHookTargets();

// Writes the targets into slots 1, 2, … in order and removes the keys of the
// slots after them. False when the file could not be rewritten.
bool WriteHookTargets(const std::vector<HookTarget>& targets);

// The keyring items of a target.
HookSecretKey HookUrlKey(const std::string& label);
HookSecretKey HookTokenKey(const std::string& label);
HookSecretKey HookHeadersKey(const std::string& label);

// A target with its URL, token and (JSON) extra headers from the Secret
// Service; only the URL's look-up may ask to unlock the keyring, and only
// when urlPrompt allows it. What could not be had is empty.
HookEndpoint LoadHookEndpoint(const HookTarget& target, UnlockPrompt urlPrompt);

// The targets with their secrets, never prompting; a switched-off target
// comes without them. A target that is on but whose URL could not be had
// comes with an empty one and its label in missing.
std::vector<HookEndpoint> LoadHookEndpoints(const std::vector<HookTarget>& targets,
                                            std::vector<std::string>* missing);
