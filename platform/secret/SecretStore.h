// The mail password (and the webhooks' URLs and tokens, below) in the
// desktop's Secret Service (GNOME Keyring, KWallet)
// through libsecret: one item per server, port and user with the attributes
// service = "kelmar32-smtp", server, port and user, so that
//   secret-tool store --label=kelmar service kelmar32-smtp server S port P user U
// stores one by hand. Where no Secret Service answers, the password is kept
// in this process only. No password is ever written to a file or a log.
//
// Every call asks the service from a worker thread while the caller waits
// through the sockets' painted wait, at most 10 s for an answer; a call that
// may prompt waits up to 2 minutes more while the keyring's own unlock
// dialog is up, and only then.
#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "platform/base/SecretString.h"

struct SecretKey {
    std::string server;
    unsigned port = 0;
    std::string user;

    bool operator==(const SecretKey&) const = default;
    // An order for keeping keys in a map.
    bool operator<(const SecretKey& other) const {
        return std::tie(server, port, user) < std::tie(other.server, other.port, other.user);
    }
};

// A webhook target's URL, token or extra headers: one item per target label
// and field, with the attributes service = "kelmar32-hook", label and field
// ("url", "token" or "headers"), so that
//   secret-tool store --label=kelmar service kelmar32-hook label L field url
// stores one by hand.
struct HookSecretKey {
    std::string label;
    std::string field;

    bool operator==(const HookSecretKey&) const = default;
    bool operator<(const HookSecretKey& other) const {
        return std::tie(label, field) < std::tie(other.label, other.field);
    }
};

// What the password store answered.
enum class SecretResult {
    Done,           // found, stored or removed in the Secret Service
    KeptInProcess,  // found or stored in this process (no Secret Service)
    NotStored,      // nothing is stored under the key
    Locked,         // the keyring is locked (and was not unlocked)
    NoService,      // no Secret Service on the session bus
    TimedOut,       // the Secret Service did not answer in time
    Failed,         // it answered with an error
};

// Whether a call may raise the keyring's unlock dialog: only where the
// operator is at the window and asked for it (the settings dialog, the test
// send), never in a scheduled check.
enum class UnlockPrompt { Never, Allowed };

struct SecretLookup {
    SecretResult result = SecretResult::NotStored;
    SecretString password;  // when found

    bool found() const {
        return result == SecretResult::Done || result == SecretResult::KeptInProcess;
    }
};

// Done when a Secret Service answers on the session bus, else NoService or
// TimedOut.
SecretResult ProbeSecretService();

// The password stored for the key: found in this process or the Secret
// Service, or why not. With UnlockPrompt::Never a locked item is Locked and
// no dialog is raised.
SecretLookup LookupSmtpPassword(const SecretKey& key, UnlockPrompt prompt);

// Stores the password for the key in the Secret Service, unlocking its
// collection with the keyring's dialog where needed; where no Secret Service
// answers, in this process only (KeptInProcess). Any other result means it
// is stored nowhere.
SecretResult StoreSmtpPassword(const SecretKey& key, std::string_view password);

// Removes the key's password from this process and the Secret Service:
// Done, NotStored (nothing was there) or why it could not.
SecretResult RemoveSmtpPassword(const SecretKey& key);

// The same for a webhook target's URL or token.
SecretLookup LookupHookSecret(const HookSecretKey& key, UnlockPrompt prompt);
SecretResult StoreHookSecret(const HookSecretKey& key, std::string_view secret);
SecretResult RemoveHookSecret(const HookSecretKey& key);

// The bounds of the waits: for an answer, and for a person at the keyring's
// unlock dialog. 0 restores the default.
void SetSecretAnswerLimitForTesting(int milliseconds);
void SetUnlockPromptLimitForTesting(int milliseconds);
