// The settings written on a full file system (a small tmpfs, mounted here;
// root only): a write that finds no room, for the new file or for its name,
// reports failure and leaves the old file byte for byte; reading goes on, and
// the next write after space is freed lands.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "settings/SettingsFile.h"
#include "tests/fault/FaultTestSupport.h"
#include "tests/fault/SettingsTemplate.h"
#include "tests/support/Prerequisite.h"

namespace {

constexpr int kMaxFillers = 10000;
constexpr std::size_t kPageBytes = 4096;
const std::string kLongTimer(600, '7');

struct FullCase {
    const char* name;
    const char* options;  // of the tmpfs
    bool fillBlocks;
    bool fillInodes;
};

// With blocks and inodes both gone, the new file can't even be named: the
// write must not fall back to rewriting the old file in place.
const FullCase kCases[] = {
    {"NoBlockLeft", "size=64k,nr_inodes=1000", true, false},
    {"NoInodeLeft", "size=1m,nr_inodes=16", false, true},
    {"NoBlockNorInodeLeft", "size=64k,nr_inodes=32", true, true},
};

// The fault tests' settings padded to just under a page, so that the longer
// TIMER needs a block more than the old file holds.
std::string SettingsFillingAPage() {
    std::string bytes = SettingsWithTimer(0) + "[Padding]\r\nfill=";
    bytes.append(kPageBytes - 16 - bytes.size(), 'p').append("\r\n");
    return bytes;
}

class DiskFullTest : public testing::TestWithParam<FullCase> {
protected:
    void SetUp() override {
        if (geteuid() != 0) MISSING_PREREQUISITE("not root: no tmpfs to fill");
        if (mount("kelmar-full", dir.path.c_str(), "tmpfs", 0, GetParam().options) != 0) {
            MISSING_PREREQUISITE("the tmpfs mount failed (no CAP_SYS_ADMIN?)");
        }
        mounted = true;
        ASSERT_NE(getcwd(oldDir, sizeof oldDir), nullptr);
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
        ResetSettingsPathForTesting();
        FormSettingsPath();
    }
    void TearDown() override {
        if (!mounted) return;
        ResetSettingsPathForTesting();
        EXPECT_EQ(chdir(oldDir), 0);
        umount2(dir.path.c_str(), MNT_DETACH);
    }

    // Takes every block with filler files, then every inode left.
    void Fill() {
        char chunk[kPageBytes] = {};
        bool blocksFull = !GetParam().fillBlocks;
        for (int i = 0; i < kMaxFillers; ++i) {
            const std::string name = "filler" + std::to_string(i);
            const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0) return;
            fillers = i + 1;
            if (!blocksFull) blocksFull = write(fd, chunk, sizeof chunk) != sizeof chunk;
            close(fd);
            if (blocksFull && !GetParam().fillInodes) return;
        }
    }
    void Free() {
        for (int i = 0; i < fillers; ++i) unlink(("filler" + std::to_string(i)).c_str());
    }

    TempDir dir;
    bool mounted = false;
    int fillers = 0;
    char oldDir[PATH_MAX] = {};
};

TEST_P(DiskFullTest, WriteFailsAndTheOldFileStaysByteForByte) {
    const std::string old = SettingsFillingAPage();
    WriteWholeFile("KELMAR32.INI", old);
    Fill();
    ASSERT_GT(fillers, 0);

    EXPECT_FALSE(WriteSetting("TIMER", kLongTimer));
    EXPECT_EQ(ReadWholeFile("KELMAR32.INI"), old);
    EXPECT_FALSE(AppendHostEntry("127.0.9.9"));
    EXPECT_EQ(ReadWholeFile("KELMAR32.INI"), old);
    EXPECT_EQ(LoadHostEntries().size(), 50U);
    EXPECT_EQ(ReadSetting("TO", ""), "kanri@example.jp");

    Free();
    EXPECT_TRUE(WriteSetting("TIMER", kLongTimer));
    std::string written = old;
    written.replace(written.find("TIMER=0\r\n"), 9, "TIMER=" + kLongTimer + "\r\n");
    EXPECT_EQ(ReadWholeFile("KELMAR32.INI"), written);
}

INSTANTIATE_TEST_SUITE_P(Full, DiskFullTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
