// The webhook targets' keys: read back as written, slots that hold no
// target, defaults, the keys of removed targets gone, and the URL and token
// never in the file, nor the JSON kind's extra headers.
#include "settings/HookSettings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "settings/SettingsFile.h"
#include "tests/settings/SettingsDirTest.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Seeds the settings file with the [KELMAR32] section header and the given body, and reads its raw
// bytes back, so tests can check exact key lines as well as parsed targets.
class HookSettingsTest : public SettingsDirTest {
protected:
    void GivenSettings(std::string_view body) { GivenFile("[KELMAR32]\n" + std::string(body)); }
    std::string Ini() const { return ReadFileBytes(IniPath()); }
};

// Only the kNtfy kind gets a topic, so a round trip also checks that a topic key is written for
// that kind alone, e.g. HOOK1TOPIC present but no HOOK2TOPIC for the kSlack target in slot 2.
HookTarget Target(HookKind kind, std::string label, bool on = true) {
    HookTarget target;
    target.kind = kind;
    target.label = std::move(label);
    target.on = on;
    if (kind == HookKind::kNtfy) target.topic = "kelmar";
    return target;
}

TEST_F(HookSettingsTest, TargetsReadBackAsWritten) {
    GivenSettings("TIMER=15\n");
    // Targets fill slots 1 to 5 in vector order, so the switched-off second target is written as
    // HOOK2ON=0 and the fifth, the kJson kind, carries its CA file as HOOK5CAFILE.
    std::vector<HookTarget> targets = {
        Target(HookKind::kNtfy, "携帯 (ntfy)"), Target(HookKind::kSlack, "運用チャンネル", false),
        Target(HookKind::kDiscord, "discord"), Target(HookKind::kTeams, "Teams"),
        Target(HookKind::kJson, "汎用")};
    targets[4].caFile = "/etc/kelmar/ca.pem";
    ASSERT_TRUE(WriteHookTargets(targets));
    // Reading back must give a vector equal to the one written, in the same slot order.
    EXPECT_EQ(ReadHookTargets(), targets);
    const std::string ini = Ini();
    // The TIMER line that was there before the write must still be in the file afterwards.
    EXPECT_THAT(ini, HasSubstr("TIMER=15\n"));
    EXPECT_THAT(ini, HasSubstr("HOOK1KIND=ntfy\n"));
    EXPECT_THAT(ini, HasSubstr("HOOK1TOPIC=kelmar\n"));
    EXPECT_THAT(ini, HasSubstr("HOOK2ON=0\n"));
    EXPECT_THAT(ini, HasSubstr("HOOK5CAFILE=/etc/kelmar/ca.pem\n"));
    EXPECT_THAT(ini, Not(HasSubstr("HOOK2TOPIC")));
}

TEST_F(HookSettingsTest, FewerTargetsRemoveTheKeysOfTheSlotsAfterThem) {
    GivenSettings("");
    ASSERT_TRUE(WriteHookTargets({Target(HookKind::kNtfy, "a"), Target(HookKind::kSlack, "b"),
                                  Target(HookKind::kJson, "c")}));
    // Writing one target after three must drop every key of slots 2 and 3, and slot 1's old topic,
    // since the kSlack target now in slot 1 has none.
    ASSERT_TRUE(WriteHookTargets({Target(HookKind::kSlack, "b")}));
    const std::string ini = Ini();
    EXPECT_THAT(ini, HasSubstr("HOOK1KIND=slack"));
    EXPECT_THAT(ini, Not(HasSubstr("HOOK1TOPIC")));
    EXPECT_THAT(ini, Not(HasSubstr("HOOK2")));
    EXPECT_THAT(ini, Not(HasSubstr("HOOK3")));
    EXPECT_EQ(ReadHookTargets(), std::vector<HookTarget>{Target(HookKind::kSlack, "b")});
}

TEST_F(HookSettingsTest, SlotsWithoutAKnownKindHoldNoTarget) {
    // Slot 1 has an unknown kind, slot 2 an upper-case one, and slots 9 and 8 appear in reverse
    // order in the file.
    GivenSettings(
        "HOOK1KIND=line\nHOOK1LABEL=old\n"
        "HOOK2KIND=SLACK\n"
        "HOOK3KIND=discord\nHOOK3ON=yes\n"
        "HOOK9KIND=slack\n"
        "HOOK8KIND=teams\nHOOK8LABEL=\nHOOK8ON=0\n");
    const std::vector<HookTarget> targets = ReadHookTargets();
    // Only slots 3 and 8 yield targets, in slot order: "line" is not a kind, "SLACK" does not
    // match because of its case, and slot 9 is not returned although its kind is valid.
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].kind, HookKind::kDiscord);
    EXPECT_EQ(targets[0].label, "discord 3");  // a missing name: kind and slot
    EXPECT_TRUE(targets[0].on);                // anything but "0" is on
    // Slot 8's LABEL line is present but empty, which is treated like a missing label.
    EXPECT_EQ(targets[1].label, "teams 8");
    EXPECT_FALSE(targets[1].on);
}

// URL, token and headers are stored under keys made from the target's label, not its slot, and
// each value given below contains the marker "secret" that the final directory scan looks for.
TEST_F(HookSettingsTest, SecretsGoToTheStoreNeverToTheFile) {
    GivenSettings("");
    const std::vector<HookTarget> targets = {
        Target(HookKind::kNtfy, "push"), Target(HookKind::kSlack, "chat"),
        Target(HookKind::kJson, "off", false), Target(HookKind::kJson, "api")};
    ASSERT_TRUE(WriteHookTargets(targets));
    // Without a Secret Service on the test's bus they are kept in the process.
    const SecretResult url =
        StoreHookSecret(HookUrlKey("push"), "https://ntfy.example/XXurl-secretXX");
    // Either result is accepted, so the test passes with or without a working store; the later
    // stores are not checked.
    ASSERT_TRUE(url == SecretResult::Done || url == SecretResult::KeptInProcess);
    StoreHookSecret(HookTokenKey("push"), "tk_XXtoken-secretXX");
    StoreHookSecret(HookHeadersKey("push"), "X-Api-Key: not for ntfy");
    StoreHookSecret(HookUrlKey("api"), "https://api.example/hook");
    StoreHookSecret(HookHeadersKey("api"), "X-Api-Key: XXheader-secretXX");
    std::vector<std::string> missing;
    // One endpoint comes back per target in slot order, the switched-off one included, and labels
    // of switched-on targets with no stored URL are collected in missing.
    const std::vector<HookEndpoint> endpoints = LoadHookEndpoints(ReadHookTargets(), &missing);
    ASSERT_EQ(endpoints.size(), 4u);
    EXPECT_EQ(endpoints[0].url, "https://ntfy.example/XXurl-secretXX");
    EXPECT_EQ(endpoints[0].token, "tk_XXtoken-secretXX");
    EXPECT_TRUE(endpoints[0].headers.empty());  // extra headers are the JSON kind's
    // Nothing was stored for "chat", so its URL is empty and it is the one label reported missing.
    EXPECT_TRUE(endpoints[1].url.empty());
    // "api" is the kJson kind, so its headers come through; no token was stored for it, so the
    // token stays empty.
    EXPECT_EQ(endpoints[3].headers, "X-Api-Key: XXheader-secretXX");
    EXPECT_TRUE(endpoints[3].token.empty());
    // A target switched off is not looked up, so it is not missed.
    EXPECT_EQ(missing, std::vector<std::string>{"chat"});
    // Every file in the temporary directory, the settings file among them, is scanned so that no
    // stored value reached the disk there.
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
        const std::string bytes = ReadFileBytes(entry.path().string());
        EXPECT_THAT(bytes, Not(HasSubstr("secret"))) << entry.path();
    }
    // Removes every key stored above so the values do not outlast the test; keys never stored,
    // such as the token for "api", are removed in the same loop.
    for (const char* label : {"push", "api"}) {
        RemoveHookSecret(HookUrlKey(label));
        RemoveHookSecret(HookTokenKey(label));
        RemoveHookSecret(HookHeadersKey(label));
    }
}

}  // namespace
