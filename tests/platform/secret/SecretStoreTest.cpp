// The mail password store: a round trip through a real Secret Service (GNOME
// Keyring on a private bus, see run_with_keyring.sh), an item stored by hand
// with secret-tool, and the in-process fallback where no service answers.
#include "platform/secret/SecretStore.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Made at run time so that the test binary does not hold it.
std::string UniquePassword(const char* tag) {
    return std::string("pw-") + tag + "-" + std::to_string(getpid()) + "-" +
           std::to_string(std::rand());
}

// The first line secret-tool prints for the lookup.
std::string SecretToolLookup(const std::string& attributes) {
    FILE* out = popen(("secret-tool lookup " + attributes + " 2>/dev/null").c_str(), "r");
    if (out == nullptr) return "";
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, out) != nullptr;
    pclose(out);
    return read ? line : "";
}

bool SecretToolStore(const std::string& attributes, const std::string& password) {
    FILE* in = popen(("secret-tool store --label=kelmar " + attributes).c_str(), "w");
    if (in == nullptr) return false;
    std::fputs(password.c_str(), in);
    return pclose(in) == 0;
}

// True when a file under dir (build folders and .git left out) holds text.
bool FoundUnder(const std::filesystem::path& dir, const std::string& text) {
    namespace fs = std::filesystem;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(dir, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (it->is_directory() && (name == ".git" || name == "build")) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || it->file_size() > (64U << 20)) continue;
        std::ifstream in(it->path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        if (bytes.find(text) != std::string::npos) return true;
    }
    return false;
}

class SecretServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("KELMAR_TEST_KEYRING") == nullptr) {
            GTEST_SKIP()
                << "needs a keyring: run through tests/platform/secret/run_with_keyring.sh";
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
