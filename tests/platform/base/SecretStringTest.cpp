// Secret memory: the bytes sit in pages left out of core dumps, copies and
// moves leave no stray copy, and a text that held a secret is wiped whole.
#include "platform/base/SecretString.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cerrno>
#include <string>
#include <utility>

#include "tests/support/SecretTool.h"

namespace {

TEST(SecretStringTest, KeepsItsBytesInPagesLeftOutOfCoreDumps) {
    const SecretString secret("pw-dump");
    EXPECT_EQ(secret.view(), "pw-dump");
    EXPECT_TRUE(ExcludedFromCoreDumps(secret.data()));
    // The heap is not: the check tells the two apart.
    const std::string plain(64, 'x');
    EXPECT_FALSE(ExcludedFromCoreDumps(plain.data()));
}

TEST(SecretStringTest, HandsItsPagesBackWhenItGoes) {
    const void* page = nullptr;
    {
        const SecretString secret("pw-gone");
        page = secret.data();
    }
    // msync on an address that is no longer mapped fails with ENOMEM.
    EXPECT_EQ(msync(const_cast<void*>(page), 1, MS_ASYNC), -1);
    EXPECT_EQ(errno, ENOMEM);
}

TEST(SecretStringTest, MovesHandOverAndCopiesAreTheirOwn) {
    SecretString first("pw-move");
    const char* pages = first.data();
    SecretString moved(std::move(first));
    EXPECT_EQ(moved.data(), pages) << "a move copied the bytes";
    EXPECT_TRUE(first.empty());  // NOLINT(bugprone-use-after-move): what a move leaves
    SecretString copy(moved);
    EXPECT_EQ(copy, moved);
    EXPECT_NE(copy.data(), moved.data());
    copy = SecretString("other");
    EXPECT_EQ(moved.view(), "pw-move");
    SecretString assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.data(), pages);
}

TEST(SecretStringTest, TakeAndWipeLeaveTheWholeTextZeroed) {
    // Longer first, so that bytes beyond the final length would linger.
    std::string text = "pw-a-long-password-beyond-the-small-buffer";
    text.resize(6);
    const std::size_t capacity = text.capacity();
    const char* buffer = text.data();
    const SecretString taken = SecretString::Take(text);
    EXPECT_EQ(taken.view(), "pw-a-l");
    EXPECT_TRUE(text.empty());
    for (std::size_t i = 0; i < capacity; ++i) EXPECT_EQ(buffer[i], '\0') << "byte " << i;
}

TEST(SecretStringTest, OfSizeGivesZeroedRoomAndNothingForZero) {
    SecretString room = SecretString::OfSize(5);
    ASSERT_EQ(room.size(), 5U);
    EXPECT_EQ(room.view(), std::string(5, '\0'));
    EXPECT_TRUE(SecretString::OfSize(0).empty());
    EXPECT_TRUE(SecretString("").empty());
}

}  // namespace
