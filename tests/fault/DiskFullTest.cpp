// The settings written on a full file system (a small tmpfs, mounted here;
// root only): the write reports failure or lands whole, the old file never
// tears, reading goes on, and the next write after space is freed lands.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "settings/SettingsFile.h"
#include "tests/fault/FaultTestSupport.h"
#include "tests/fault/SettingsTemplate.h"

namespace {

constexpr int kMaxFillers = 10000;

struct FullCase {
    const char* name;
    const char* options;  // of the tmpfs
    bool fillInodes;      // else fill the blocks
};

const FullCase kCases[] = {
    {"NoBlockLeft", "size=64k,nr_inodes=1000", false},
    {"NoInodeLeft", "size=1m,nr_inodes=16", true},
};

class DiskFullTest : public testing::TestWithParam<FullCase> {
protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "not root: no tmpfs to fill, the disk-full test is skipped";
        if (mount("kelmar-full", dir.path.c_str(), "tmpfs", 0, GetParam().options) != 0) {
            GTEST_SKIP() << "tmpfs mount failed (no CAP_SYS_ADMIN?): the disk-full test is skipped";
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

    // Takes every block or every inode with filler files.
    void Fill() {
        char chunk[4096] = {};
        for (int i = 0; i < kMaxFillers; ++i) {
            const std::string name = "filler" + std::to_string(i);
            const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0) return;
            fillers = i + 1;
            bool full =
                GetParam().fillInodes ? false : write(fd, chunk, sizeof chunk) != sizeof chunk;
            close(fd);
            if (full) return;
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

TEST_P(DiskFullTest, OldFileStaysWholeAndTheProgramGoesOn) {
    WriteWholeFile("KELMAR32.INI", SettingsWithTimer(0));
    Fill();
    ASSERT_GT(fillers, 0);

    const bool written = WriteSetting("TIMER", std::string(600, '7'));
    const std::string bytes = ReadWholeFile("KELMAR32.INI");
    const auto timer = TimerOfWholeFile(bytes);
    // Whole: the old content, or the new one when the write said so.
    if (!written) {
        EXPECT_EQ(timer, 0) << "torn:\n" << bytes;
    } else {
        EXPECT_NE(bytes.find("TIMER=" + std::string(600, '7') + "\r\n"), std::string::npos)
            << bytes;
    }
    const bool appended = AppendHostEntry("127.0.9.9");
    EXPECT_EQ(LoadHostEntries().size(), appended ? 51U : 50U);
    EXPECT_EQ(ReadSetting("TO", ""), "kanri@example.jp");

    Free();
    EXPECT_TRUE(WriteSetting("TIMER", "7"));
    EXPECT_EQ(ReadSetting("TIMER", ""), "7");
    EXPECT_EQ(ReadSetting("SUBJECT", ""), "report");
}

INSTANTIATE_TEST_SUITE_P(Full, DiskFullTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
