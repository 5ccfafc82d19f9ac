// The mail password store: a round trip through a real Secret Service (GNOME
// Keyring on a private bus, see run_with_keyring.sh), an item stored by hand
// with secret-tool, and the in-process fallback where no service answers.
#include "platform/secret/SecretStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/Prerequisite.h"
#include "tests/support/SecretTool.h"

namespace {

class SecretServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("KELMAR_TEST_KEYRING") == nullptr) {
            MISSING_PREREQUISITE(
                "needs a keyring: run through tests/platform/secret/run_with_keyring.sh");
        }
    }
};

TEST_F(SecretServiceTest, StoresAndFindsPerServerPortAndUser) {
    ASSERT_TRUE(SecretServiceAvailable());
    const SecretKey key{"mail.example.jp", 587, "alice"};
    const std::string password = UniquePassword("round-trip");
    ASSERT_TRUE(StoreSmtpPassword(key, password));
    EXPECT_EQ(LookupSmtpPassword(key), password);
    EXPECT_EQ(SecretToolLookup("service kelmar32-smtp server mail.example.jp port 587 user alice"),
              password);
    // Each of server, port and user tells items apart.
    EXPECT_EQ(LookupSmtpPassword({"mail.example.jp", 465, "alice"}), std::nullopt);
    EXPECT_EQ(LookupSmtpPassword({"mail.example.jp", 587, "bob"}), std::nullopt);
    EXPECT_EQ(LookupSmtpPassword({"smtp.example.jp", 587, "alice"}), std::nullopt);
    // Storing again replaces the item.
    const std::string changed = UniquePassword("changed");
    ASSERT_TRUE(StoreSmtpPassword(key, changed));
    EXPECT_EQ(LookupSmtpPassword(key), changed);

    const char* source = std::getenv("KELMAR_SOURCE_DIR");
    for (const std::filesystem::path& dir :
         {std::filesystem::current_path(), std::filesystem::path(source ? source : ".")}) {
        EXPECT_FALSE(FoundUnder(dir, password)) << "the password is in a file under " << dir;
        EXPECT_FALSE(FoundUnder(dir, changed)) << "the password is in a file under " << dir;
    }
}

TEST_F(SecretServiceTest, FindsAnItemStoredWithSecretTool) {
    const std::string password = UniquePassword("by-hand");
    ASSERT_TRUE(SecretToolStore(
        "service kelmar32-smtp server mail.example.com port 2525 user carol", password));
    EXPECT_EQ(LookupSmtpPassword({"mail.example.com", 2525, "carol"}), password);
}

TEST(NoSecretServiceTest, KeepsThePasswordInThisProcess) {
    if (std::getenv("KELMAR_TEST_KEYRING") != nullptr) GTEST_SKIP() << "a keyring runs here";
    // No bus to reach, and no X display to start one through.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kelmar-no-bus", 1);
    unsetenv("DISPLAY");
    EXPECT_FALSE(SecretServiceAvailable());
    const SecretKey key{"mail.example.jp", 465, "alice"};
    EXPECT_EQ(LookupSmtpPassword(key), std::nullopt);
    ASSERT_TRUE(StoreSmtpPassword(key, "kept-in-memory"));
    EXPECT_EQ(LookupSmtpPassword(key), "kept-in-memory");
    EXPECT_EQ(LookupSmtpPassword({"mail.example.jp", 465, "bob"}), std::nullopt);
    ASSERT_TRUE(StoreSmtpPassword(key, "replaced"));
    EXPECT_EQ(LookupSmtpPassword(key), "replaced");
}

}  // namespace
