// The mail password store: a round trip through a real Secret Service (GNOME
// Keyring on a private bus, see run_with_keyring.sh), an item stored by hand
// with secret-tool, removal, a locked keyring (no unlock dialog unless
// allowed, a store that fails is said), a stopped daemon (every call ends at
// its bound while the wait repaints), and the in-process fallback where no
// service answers.
#include "platform/secret/SecretStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/base/BlockingWait.h"
#include "platform/base/WorkerCall.h"
#include "tests/support/Prerequisite.h"
#include "tests/support/ScopedSeam.h"
#include "tests/support/SecretTool.h"

namespace {

constexpr const char* kItem = "service kelmar32-smtp server mail.example.jp port 587 user alice";

bool NeedsKeyring() {
    return std::getenv("KELMAR_TEST_KEYRING") == nullptr;
}

#define SKIP_WITHOUT_KEYRING() \
    if (NeedsKeyring())        \
    MISSING_PREREQUISITE("needs a keyring: run through tests/platform/secret/run_with_keyring.sh")

// Waits (bounded) until every worker a stopped daemon held has ended.
void WaitForWorkers() {
    for (int i = 0; i < 300 && WorkersRunning() != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

TEST(SecretServiceTest, StoresFindsAndRemovesPerServerPortAndUser) {
    SKIP_WITHOUT_KEYRING();
    ASSERT_EQ(ProbeSecretService(), SecretResult::Done);
    const SecretKey key{"mail.example.jp", 587, "alice"};
    const std::string password = UniquePassword("round-trip");
    ASSERT_EQ(StoreSmtpPassword(key, password), SecretResult::Done);
    SecretLookup found = LookupSmtpPassword(key, UnlockPrompt::Never);
    EXPECT_EQ(found.result, SecretResult::Done);
    EXPECT_EQ(found.password, password);
    EXPECT_EQ(SecretToolLookup(kItem), password);
    // Each of server, port and user tells items apart.
    for (const SecretKey& other :
         {SecretKey{"mail.example.jp", 465, "alice"}, SecretKey{"mail.example.jp", 587, "bob"},
          SecretKey{"smtp.example.jp", 587, "alice"}}) {
        EXPECT_EQ(LookupSmtpPassword(other, UnlockPrompt::Never).result, SecretResult::NotStored);
    }
    // Storing again replaces the item.
    const std::string changed = UniquePassword("changed");
    ASSERT_EQ(StoreSmtpPassword(key, changed), SecretResult::Done);
    EXPECT_EQ(LookupSmtpPassword(key, UnlockPrompt::Never).password, changed);

    const char* source = std::getenv("KELMAR_SOURCE_DIR");
    for (const std::filesystem::path& dir :
         {std::filesystem::current_path(), std::filesystem::path(source ? source : ".")}) {
        EXPECT_FALSE(FoundUnder(dir, password)) << "the password is in a file under " << dir;
        EXPECT_FALSE(FoundUnder(dir, changed)) << "the password is in a file under " << dir;
    }

    EXPECT_EQ(RemoveSmtpPassword(key), SecretResult::Done);
    EXPECT_EQ(SecretToolLookup(kItem), "");
    EXPECT_EQ(LookupSmtpPassword(key, UnlockPrompt::Never).result, SecretResult::NotStored);
    EXPECT_EQ(RemoveSmtpPassword(key), SecretResult::NotStored);
}

TEST(SecretServiceTest, FindsAnItemStoredWithSecretTool) {
    SKIP_WITHOUT_KEYRING();
    const std::string password = UniquePassword("by-hand");
    ASSERT_TRUE(SecretToolStore(
        "service kelmar32-smtp server mail.example.com port 2525 user carol", password));
    EXPECT_EQ(LookupSmtpPassword({"mail.example.com", 2525, "carol"}, UnlockPrompt::Never).password,
              password);
}

// A webhook target's URL, token and extra headers: found when stored by hand
// under the documented attributes, kept apart per label and field and from
// the mail's items, and removed one by one.
TEST(SecretServiceTest, HookSecretsAreItemsPerLabelAndField) {
    SKIP_WITHOUT_KEYRING();
    const std::string url = "https://hooks.example/" + UniquePassword("hook-url");
    ASSERT_TRUE(SecretToolStore("service kelmar32-hook label 運用チャンネル field url", url));
    EXPECT_EQ(LookupHookSecret({"運用チャンネル", "url"}, UnlockPrompt::Never).password, url);
    EXPECT_EQ(LookupHookSecret({"運用チャンネル", "token"}, UnlockPrompt::Never).result,
              SecretResult::NotStored);

    const std::string token = UniquePassword("hook-token");
    EXPECT_EQ(StoreHookSecret({"push", "token"}, token), SecretResult::Done);
    EXPECT_EQ(SecretToolLookup("service kelmar32-hook label push field token"), token);
    EXPECT_EQ(LookupHookSecret({"push", "url"}, UnlockPrompt::Never).result,
              SecretResult::NotStored);
    EXPECT_EQ(LookupSmtpPassword({"push", 0, "token"}, UnlockPrompt::Never).result,
              SecretResult::NotStored);

    const std::string headers = "X-Api-Key: " + UniquePassword("hook-headers");
    EXPECT_EQ(StoreHookSecret({"push", "headers"}, headers), SecretResult::Done);
    EXPECT_EQ(SecretToolLookup("service kelmar32-hook label push field headers"), headers);
    EXPECT_EQ(LookupHookSecret({"push", "token"}, UnlockPrompt::Never).password, token);

    EXPECT_EQ(RemoveHookSecret({"push", "token"}), SecretResult::Done);
    EXPECT_EQ(SecretToolLookup("service kelmar32-hook label push field token"), "");
    EXPECT_EQ(LookupHookSecret({"push", "headers"}, UnlockPrompt::Never).password, headers);
    EXPECT_EQ(RemoveHookSecret({"push", "headers"}), SecretResult::Done);
    EXPECT_EQ(SecretToolLookup("service kelmar32-hook label push field headers"), "");
    EXPECT_EQ(RemoveHookSecret({"運用チャンネル", "url"}), SecretResult::Done);
}

// A daemon that holds every call: each call ends at its bound, as TimedOut,
// and the caller's wait repaints all along; nothing falls back to this
// process. Once the daemon goes on, the abandoned calls end (the removal
// among them may still take effect), and so does the store.
TEST(SecretServiceTest, AStoppedDaemonHoldsNoCallPastItsBound) {
    SKIP_WITHOUT_KEYRING();
    const SecretKey key{"mail.example.jp", 587, "dave"};
    const std::string password = UniquePassword("stopped");
    ASSERT_EQ(StoreSmtpPassword(key, password), SecretResult::Done);
    const ScopedSeam<int> answerLimit{SetSecretAnswerLimitForTesting, 1000};
    static int repaints = 0;
    static bool insideWait = true;
    const ScopedSeam<BlockingWaitHook> hook{SetBlockingWaitHook, [] {
                                                ++repaints;
                                                insideWait = insideWait && InBlockingWait();
                                            }};
    {
        const StoppedKeyring stopped;
        ASSERT_TRUE(stopped.stopped());
        for (const UnlockPrompt prompt : {UnlockPrompt::Never, UnlockPrompt::Allowed}) {
            repaints = 0;
            EXPECT_EQ(LookupSmtpPassword(key, prompt).result, SecretResult::TimedOut);
            EXPECT_GT(repaints, 5) << "the wait did not repaint";
        }
        EXPECT_EQ(StoreSmtpPassword(key, "not-kept"), SecretResult::TimedOut);
        EXPECT_EQ(RemoveSmtpPassword(key), SecretResult::TimedOut);
        EXPECT_EQ(ProbeSecretService(), SecretResult::TimedOut);
        EXPECT_LE(WorkersRunning(), 4) << "abandoned workers pile up";
        EXPECT_TRUE(insideWait) << "timer ticks were not held back";
    }
    WaitForWorkers();
    EXPECT_EQ(WorkersRunning(), 0);
    ASSERT_EQ(StoreSmtpPassword(key, password), SecretResult::Done);
    const SecretLookup after = LookupSmtpPassword(key, UnlockPrompt::Never);
    EXPECT_EQ(after.result, SecretResult::Done);
    EXPECT_EQ(after.password, password);
}

// A locked keyring, in a keyring of its own (ctest secret_store_locked): a
// look-up that may not prompt raises no unlock dialog; one that may, does
// (and, with no display to show it, stays locked); a store is refused, not
// kept in this process behind the operator's back.
TEST(LockedKeyringTest, PromptsOnlyWhereAllowedAndSaysAStoreFailed) {
    SKIP_WITHOUT_KEYRING();
    const SecretKey key{"mail.example.jp", 587, "erin"};
    ASSERT_TRUE(SecretToolStore("service kelmar32-smtp server mail.example.jp port 587 user erin",
                                UniquePassword("locked")));
    ASSERT_TRUE(LockKeyring());
    const PromptWatch prompts;
    ASSERT_TRUE(prompts.watching()) << "dbus-monitor did not start";

    EXPECT_EQ(LookupSmtpPassword(key, UnlockPrompt::Never).result, SecretResult::Locked);
    EXPECT_EQ(prompts.Prompts(), 0) << "a scheduled look-up raised the unlock dialog";

    EXPECT_EQ(LookupSmtpPassword(key, UnlockPrompt::Allowed).result, SecretResult::Locked);
    EXPECT_EQ(prompts.Prompts(), 1);

    EXPECT_EQ(StoreSmtpPassword({"mail.example.jp", 587, "frank"}, "pw-frank"),
              SecretResult::Locked);
    EXPECT_EQ(LookupSmtpPassword({"mail.example.jp", 587, "frank"}, UnlockPrompt::Never).result,
              SecretResult::NotStored)
        << "the refused password was kept in this process";
}

TEST(NoSecretServiceTest, KeepsThePasswordInThisProcess) {
    if (!NeedsKeyring()) GTEST_SKIP() << "a keyring runs here";
    // No bus to reach, and no X display to start one through.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kelmar-no-bus", 1);
    unsetenv("DISPLAY");
    EXPECT_EQ(ProbeSecretService(), SecretResult::NoService);
    const SecretKey key{"mail.example.jp", 465, "alice"};
    EXPECT_EQ(LookupSmtpPassword(key, UnlockPrompt::Allowed).result, SecretResult::NoService);
    ASSERT_EQ(StoreSmtpPassword(key, "kept-in-memory"), SecretResult::KeptInProcess);
    const SecretLookup kept = LookupSmtpPassword(key, UnlockPrompt::Never);
    EXPECT_EQ(kept.result, SecretResult::KeptInProcess);
    EXPECT_EQ(kept.password, "kept-in-memory");
    EXPECT_EQ(LookupSmtpPassword({"mail.example.jp", 465, "bob"}, UnlockPrompt::Never).result,
              SecretResult::NoService);
    ASSERT_EQ(StoreSmtpPassword(key, "replaced"), SecretResult::KeptInProcess);
    EXPECT_EQ(LookupSmtpPassword(key, UnlockPrompt::Never).password, "replaced");
    EXPECT_EQ(RemoveSmtpPassword(key), SecretResult::Done);
    EXPECT_EQ(LookupSmtpPassword(key, UnlockPrompt::Never).result, SecretResult::NoService);
}

}  // namespace
