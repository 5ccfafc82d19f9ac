#include "platform/secret/SecretStore.h"

#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "platform/base/WorkerCall.h"
#include "platform/secret/LibSecret.h"

namespace {

// A stopped keyring daemon holds each D-Bus call for 25 s, a locked one with
// a display shows its dialog until someone answers: neither may hold the
// window longer than this.
constexpr int kAnswerLimitMs = 10 * 1000;
// A person typing the keyring's password in its unlock dialog.
constexpr int kPromptLimitMs = 120 * 1000;

int g_answerLimitMs = kAnswerLimitMs;
int g_promptLimitMs = kPromptLimitMs;

// The fallback where no Secret Service answers: this process only. Only the
// calling (user-interface) thread touches it; workers never do.
template <typename Key>
std::map<Key, SecretString>& ProcessStore() {
    static std::map<Key, SecretString> store;
    return store;
}

// Each runs its call on a worker, bounded: TimedOut when it did not end in
// time. The worker shares the answer and owns copies of what the call uses.
SecretResult AskResult(std::function<SecretResult()> call, int limitMs) {
    auto answer = std::make_shared<SecretResult>(SecretResult::TimedOut);
    const bool ended = RunOnWorker([answer, call = std::move(call)] { *answer = call(); }, limitMs);
    return ended ? *answer : SecretResult::TimedOut;
}

template <typename Key>
SecretLookup AskSearch(const Key& key, bool unlock, int limitMs) {
    auto answer = std::make_shared<SecretLookup>();
    const bool ended =
        RunOnWorker([answer, key, unlock] { *answer = libsecret::Search(key, unlock); }, limitMs);
    if (!ended) return {SecretResult::TimedOut, {}};
    return std::move(*answer);
}

template <typename Key>
SecretLookup Lookup(const Key& key, UnlockPrompt prompt) {
    const auto kept = ProcessStore<Key>().find(key);
    if (kept != ProcessStore<Key>().end()) return {SecretResult::KeptInProcess, kept->second};
    // First without any dialog, so that a service that does not answer is
    // told apart from a person who takes a while at the unlock dialog.
    SecretLookup lookup = AskSearch(key, false, g_answerLimitMs);
    if (lookup.result != SecretResult::Locked || prompt == UnlockPrompt::Never) return lookup;
    return AskSearch(key, true, g_promptLimitMs);
}

template <typename Key>
SecretResult Store(const Key& key, std::string_view password) {
    const SecretResult state = AskResult(libsecret::DefaultCollectionState, g_answerLimitMs);
    if (state == SecretResult::NoService) {
        ProcessStore<Key>().insert_or_assign(key, SecretString(password));
        return SecretResult::KeptInProcess;
    }
    if (state != SecretResult::Done && state != SecretResult::Locked) return state;
    // Only a locked (or missing) collection brings up the keyring's dialog.
    const int limitMs = state == SecretResult::Locked ? g_promptLimitMs : g_answerLimitMs;
    auto secret = std::make_shared<const SecretString>(password);
    const SecretResult stored =
        AskResult([key, secret] { return libsecret::Store(key, *secret); }, limitMs);
    if (stored == SecretResult::Done) ProcessStore<Key>().erase(key);
    return stored;
}

template <typename Key>
SecretResult Remove(const Key& key) {
    if (ProcessStore<Key>().erase(key) != 0) return SecretResult::Done;
    return AskResult([key] { return libsecret::Clear(key); }, g_answerLimitMs);
}

}  // namespace

SecretResult ProbeSecretService() {
    return AskResult(libsecret::Probe, g_answerLimitMs);
}

SecretLookup LookupSmtpPassword(const SecretKey& key, UnlockPrompt prompt) {
    return Lookup(key, prompt);
}

SecretResult StoreSmtpPassword(const SecretKey& key, std::string_view password) {
    return Store(key, password);
}

SecretResult RemoveSmtpPassword(const SecretKey& key) {
    return Remove(key);
}

SecretLookup LookupHookSecret(const HookSecretKey& key, UnlockPrompt prompt) {
    return Lookup(key, prompt);
}

SecretResult StoreHookSecret(const HookSecretKey& key, std::string_view secret) {
    return Store(key, secret);
}

SecretResult RemoveHookSecret(const HookSecretKey& key) {
    return Remove(key);
}

void SetSecretAnswerLimitForTesting(int milliseconds) {
    g_answerLimitMs = milliseconds > 0 ? milliseconds : kAnswerLimitMs;
}

void SetUnlockPromptLimitForTesting(int milliseconds) {
    g_promptLimitMs = milliseconds > 0 ? milliseconds : kPromptLimitMs;
}
