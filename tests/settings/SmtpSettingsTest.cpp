// The advanced mail settings read into the delivery's options, the password
// taken from the store under the server, the effective port and the user;
// an unreadable security refused rather than read as none.
#include "settings/SmtpSettings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "settings/SettingsFile.h"
#include "tests/settings/SettingsDirTest.h"

namespace {

class SmtpSettingsTest : public SettingsDirTest {
protected:
    void SetUp() override {
        // The password store keeps its items in this process: no bus here.
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kelmar-no-bus", 1);
        unsetenv("DISPLAY");
        SettingsDirTest::SetUp();
    }
    void GivenSettings(std::string_view body) { GivenFile("[KELMAR32]\n" + std::string(body)); }
};

TEST_F(SmtpSettingsTest, MissingKeysGiveThePlainDialogue) {
    GivenSettings("SMTP=mail.example.jp\n");
    const SmtpOptions options = ReadSmtpOptions("mail.example.jp", UnlockPrompt::Never);
    EXPECT_TRUE(IsPlainDialogue(options));
    EXPECT_EQ(EffectiveSmtpPort(options), 25U);
    EXPECT_EQ(options.caFile, "");
    EXPECT_EQ(options.password, "");
    EXPECT_EQ(options.refusal, "");
}

TEST_F(SmtpSettingsTest, ReadsEveryKeyAndTheStoredPassword) {
    GivenSettings("SMTPPORT=2525\nSMTPSECURITY=2\nSMTPUSER=alice\nSMTPCAFILE=/etc/ca.pem\n");
    ASSERT_EQ(StoreSmtpPassword({"mail.example.jp", 2525, "alice"}, "from-the-store"),
              SecretResult::KeptInProcess);
    const SmtpOptions options = ReadSmtpOptions("mail.example.jp", UnlockPrompt::Never);
    EXPECT_EQ(options.port, 2525U);
    EXPECT_EQ(options.security, SmtpSecurity::Tls);
    EXPECT_EQ(options.user, "alice");
    EXPECT_EQ(options.caFile, "/etc/ca.pem");
    EXPECT_EQ(options.password, "from-the-store");
    EXPECT_EQ(options.refusal, "");
    // Another server has no password; the delivery says so, not the reader.
    const SmtpOptions other = ReadSmtpOptions("smtp.example.jp", UnlockPrompt::Never);
    EXPECT_EQ(other.password, "");
    EXPECT_EQ(other.refusal, "");
}

// With security none no password may go out, so none is even looked up.
TEST_F(SmtpSettingsTest, NoPasswordIsReadForSecurityNone) {
    GivenSettings("SMTPUSER=carol\n");
    ASSERT_EQ(StoreSmtpPassword({"mail.example.jp", 25, "carol"}, "never-in-clear"),
              SecretResult::KeptInProcess);
    EXPECT_EQ(ReadSmtpOptions("mail.example.jp", UnlockPrompt::Never).password, "");
}

// A value that is there but unreadable stops the delivery with a box naming
// the key, its value and the allowed ones; nothing is read as none.
TEST_F(SmtpSettingsTest, AnUnreadableSecurityIsRefused) {
    for (const char* value : {"3", "01", "STARTTLS", "-1"}) {
        SCOPED_TRACE(value);
        GivenSettings(std::string("SMTPSECURITY=") + value + "\nSMTPUSER=alice\n");
        const SmtpOptions options = ReadSmtpOptions("mail.example.jp", UnlockPrompt::Never);
        EXPECT_EQ(options.refusal, std::string("ERROR: KELMAR32.INI の SMTPSECURITY の値「") +
                                       value +
                                       "」は使えないため、送信を中止しました。0(なし)、"
                                       "1(STARTTLS)、2(SSL/TLS)のどれかにしてください\r\n");
    }
}

TEST_F(SmtpSettingsTest, PasswordIsKeyedByTheDefaultPortWhenNoneIsSet) {
    GivenSettings("SMTPSECURITY=1\nSMTPUSER=bob\n");
    ASSERT_EQ(StoreSmtpPassword({"mail.example.jp", 587, "bob"}, "on-587"),
              SecretResult::KeptInProcess);
    const SmtpOptions options = ReadSmtpOptions("mail.example.jp", UnlockPrompt::Never);
    EXPECT_EQ(SmtpSecretKey("mail.example.jp", options).port, 587U);
    EXPECT_EQ(options.password, "on-587");
}

TEST(SmtpSettingsParseTest, PortsAndSecurities) {
    const std::pair<const char*, UINT> ports[] = {
        {"", 0},   {"25", 25}, {"65535", 65535}, {"65536", 0},  {"0", 0},
        {"-1", 0}, {" 25", 0}, {"25x", 0},       {"0587", 587}, {"999999", 0},
    };
    for (const auto& [text, port] : ports) EXPECT_EQ(ParseSmtpPort(text), port) << text;
    // Only empty is the default; anything unreadable is no security at all.
    const std::pair<const char*, std::optional<SmtpSecurity>> securities[] = {
        {"", SmtpSecurity::None}, {"0", SmtpSecurity::None},  {"1", SmtpSecurity::StartTls},
        {"2", SmtpSecurity::Tls}, {"3", std::nullopt},        {" 1", std::nullopt},
        {"01", std::nullopt},     {"STARTTLS", std::nullopt}, {"1 ", std::nullopt},
    };
    for (const auto& [text, security] : securities) {
        EXPECT_EQ(ParseSmtpSecurity(text), security) << text;
    }
}

}  // namespace
