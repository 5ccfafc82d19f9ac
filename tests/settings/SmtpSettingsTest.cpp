// The advanced mail settings read into the delivery's options, the password
// taken from the store under the server, the effective port and the user.
#include "settings/SmtpSettings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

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
    const SmtpOptions options = ReadSmtpOptions("mail.example.jp");
    EXPECT_TRUE(IsPlainDialogue(options));
    EXPECT_EQ(EffectiveSmtpPort(options), 25U);
    EXPECT_EQ(options.caFile, "");
    EXPECT_EQ(options.password, "");
}

TEST_F(SmtpSettingsTest, ReadsEveryKeyAndTheStoredPassword) {
    GivenSettings("SMTPPORT=2525\nSMTPSECURITY=2\nSMTPUSER=alice\nSMTPCAFILE=/etc/ca.pem\n");
    ASSERT_TRUE(StoreSmtpPassword({"mail.example.jp", 2525, "alice"}, "from-the-store"));
    const SmtpOptions options = ReadSmtpOptions("mail.example.jp");
    EXPECT_EQ(options.port, 2525U);
    EXPECT_EQ(options.security, SmtpSecurity::Tls);
    EXPECT_EQ(options.user, "alice");
    EXPECT_EQ(options.caFile, "/etc/ca.pem");
    EXPECT_EQ(options.password, "from-the-store");
    // Another server has no password.
    EXPECT_EQ(ReadSmtpOptions("smtp.example.jp").password, "");
}

TEST_F(SmtpSettingsTest, PasswordIsKeyedByTheDefaultPortWhenNoneIsSet) {
    GivenSettings("SMTPSECURITY=1\nSMTPUSER=bob\n");
    ASSERT_TRUE(StoreSmtpPassword({"mail.example.jp", 587, "bob"}, "on-587"));
    const SmtpOptions options = ReadSmtpOptions("mail.example.jp");
    EXPECT_EQ(SmtpSecretKey("mail.example.jp", options).port, 587U);
    EXPECT_EQ(options.password, "on-587");
}

TEST(SmtpSettingsParseTest, PortsAndSecurities) {
    const std::pair<const char*, UINT> ports[] = {
        {"", 0},   {"25", 25}, {"65535", 65535}, {"65536", 0},  {"0", 0},
        {"-1", 0}, {" 25", 0}, {"25x", 0},       {"0587", 587}, {"999999", 0},
    };
    for (const auto& [text, port] : ports) EXPECT_EQ(ParseSmtpPort(text), port) << text;
    const std::pair<const char*, SmtpSecurity> securities[] = {
        {"", SmtpSecurity::None}, {"0", SmtpSecurity::None}, {"1", SmtpSecurity::StartTls},
        {"2", SmtpSecurity::Tls}, {"3", SmtpSecurity::None}, {" 1", SmtpSecurity::None},
    };
    for (const auto& [text, security] : securities) {
        EXPECT_EQ(ParseSmtpSecurity(text), security) << text;
    }
}

}  // namespace
