// The profile functions on real files: cutting to the buffer, creation,
// byte-exact rewrites, atomic replacement through symbolic links, the
// temporaries of dead writers, and files and directories that are not what
// they should be (missing, unwritable, full, not regular, over-long, binary).
#include "platform/text/Profile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "platform/text/ProfileFile.h"
#include "tests/platform/text/ProfileTestSupport.h"

namespace {

using namespace std::string_literals;

std::string Repeat(std::string_view unit, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text.append(unit);
    return text;
}

class ProfileTest : public ::testing::Test {
protected:
    std::string Read(std::string_view key, std::string_view defaultValue = "(default)",
                     std::size_t bufferSize = 256) {
        return GetPrivateProfileString("K", key, defaultValue, bufferSize, path_);
    }
    BOOL Write(std::string_view key, const std::string& value) {
        return WritePrivateProfileString("K", key, &value, path_);
    }
    std::vector<std::string> DirectoryEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    ProfileTempDir dir_;
    std::string path_ = dir_.File("KELMAR32.INI");
};

TEST_F(ProfileTest, MissingFileSectionOrKeyReadsDefault) {
    EXPECT_EQ(Read("TO"), "(default)");
    WriteFileBytes(path_, "[L]\nTO=a\n");
    EXPECT_EQ(Read("TO"), "(default)");
    WriteFileBytes(path_, "[K]\nFROM=a\n");
    EXPECT_EQ(Read("TO"), "(default)");
    EXPECT_EQ(GetPrivateProfileString("K", "FROM", "d", 256, ""), "d");
}

struct CutCase {
    const char* label;
    std::string value;
    std::size_t bufferSize;
    std::string expected;
};

class ProfileCutTest : public ProfileTest, public ::testing::WithParamInterface<CutCase> {};

// The file holds the value; the default is cut the same way.
TEST_P(ProfileCutTest, KeepsBufferSizeLessOneCp932Bytes) {
    const CutCase& c = GetParam();
    ASSERT_TRUE(Write("V", c.value));
    EXPECT_EQ(Read("V", "", c.bufferSize), c.expected);
    EXPECT_EQ(Read("MISSING", c.value, c.bufferSize), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Buffers, ProfileCutTest,
    ::testing::Values(CutCase{"Ascii300", std::string(300, 'a'), 256, std::string(255, 'a')},
                      CutCase{"Ascii255Whole", std::string(255, 'a'), 256, std::string(255, 'a')},
                      // 150 double-byte characters are 300 bytes; the 128th would end at byte 256.
                      CutCase{"DoubleByteNotSplit", Repeat("あ", 150), 256, Repeat("あ", 127)},
                      CutCase{"DoubleByteAfterOneByte", std::string("a").append(Repeat("あ", 150)),
                              256, std::string("a").append(Repeat("あ", 127))},
                      // Half-width katakana is one CP932 byte but three UTF-8 bytes.
                      CutCase{"HalfWidthKanaCountsCp932Bytes", Repeat("ｱ", 300), 256,
                              Repeat("ｱ", 255)},
                      CutCase{"BufferOfOne", "abc", 1, ""}, CutCase{"BufferOfNone", "abc", 0, ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ProfileTest, FirstWriteCreatesFileAndSection) {
    EXPECT_TRUE(Write("TIMER", "15"));
    EXPECT_EQ(ReadFileBytes(path_), "[K]\nTIMER=15\n");
    EXPECT_EQ(Read("TIMER"), "15");
}

TEST_F(ProfileTest, ValuesReadBackAsWrittenExceptEndBlanks) {
    for (const std::string& value : {"ソフト\\表示"s, "\"quoted\""s, "a=b;c"s, "  padded  "s}) {
        ASSERT_TRUE(Write("V", value));
        const auto first = value.find_first_not_of(' ');
        const auto last = value.find_last_not_of(' ');
        EXPECT_EQ(Read("V"), value.substr(first, last - first + 1));
    }
}

TEST_F(ProfileTest, RemovalTakesEveryLineOfKeyAndKeepsTheRest) {
    WriteFileBytes(path_, "; c\n[K]\nTO=a\nX=1\nto=b\n[L]\nTO=c\n");
    EXPECT_TRUE(WritePrivateProfileString("K", "TO", nullptr, path_));
    EXPECT_EQ(ReadFileBytes(path_), "; c\n[K]\nX=1\n[L]\nTO=c\n");
    EXPECT_EQ(Read("TO"), "(default)");
}

TEST_F(ProfileTest, RemovalFromMissingFileCreatesNothing) {
    EXPECT_TRUE(WritePrivateProfileString("K", "TO", nullptr, path_));
    EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(ProfileTest, DeleteSeveralKeysInOneRewrite) {
    WriteFileBytes(path_, "[K]\nA=1\nB=2\nC=3\n");
    const std::vector<std::string> keys = {"A", "c"};
    EXPECT_TRUE(DeletePrivateProfileKeys("K", keys, path_));
    EXPECT_EQ(ReadFileBytes(path_), "[K]\nB=2\n");
    EXPECT_FALSE(DeletePrivateProfileKeys("K", keys, ""));
}

TEST_F(ProfileTest, UnstorableNamesAreRefusedAndFileUntouched) {
    WriteFileBytes(path_, "[K]\nA=1\n");
    const std::string value = "x";
    EXPECT_FALSE(WritePrivateProfileString("K", "B=C", &value, path_));
    EXPECT_FALSE(WritePrivateProfileString("K", "", &value, path_));
    EXPECT_FALSE(WritePrivateProfileString("K]", "A", &value, path_));
    EXPECT_EQ(ReadFileBytes(path_), "[K]\nA=1\n");
}

TEST_F(ProfileTest, UnchangedWriteDoesNotReplaceFile) {
    ASSERT_TRUE(Write("A", "1"));
    struct stat before {};
    ASSERT_EQ(stat(path_.c_str(), &before), 0);
    EXPECT_TRUE(Write("A", "1"));
    struct stat after {};
    ASSERT_EQ(stat(path_.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(ProfileTest, ReplacementKeepsModeAndLeavesNoTemporaryFile) {
    WriteFileBytes(path_, "[K]\nA=1\n");
    ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
    struct stat before {};
    ASSERT_EQ(stat(path_.c_str(), &before), 0);
    EXPECT_TRUE(Write("A", "2"));
    struct stat after {};
    ASSERT_EQ(stat(path_.c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);  // a new file was renamed into place
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"KELMAR32.INI"});
}

// Runs body in a child process that holds no capabilities, so that file
// permissions bind whoever runs the test: root keeps its uid, and with it the
// ownership of the files the test made, but loses CAP_DAC_OVERRIDE. Before
// body, the child checks that no file can be made in dir. limitBytes, when
// not 0, caps the size of any file the child writes (RLIMIT_FSIZE), as a
// full disk would. Returns body's result; fails the test when the premise
// does not hold.
bool RunWithoutCapabilities(const std::string& dir, const std::function<bool()>& body,
                            rlim_t limitBytes = 0) {
    enum : int { kTrue = 0, kFalse = 1, kNoDrop = 2, kDirWritable = 3 };
    const pid_t child = fork();
    if (child == 0) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
        if (syscall(SYS_capset, &header, none) != 0) _exit(kNoDrop);
        const std::string probe = dir + "/probe";
        const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EACCES) _exit(kDirWritable);
        if (limitBytes != 0) {
            signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
            const rlimit limit{limitBytes, limitBytes};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(kNoDrop);
        }
        _exit(body() ? kTrue : kFalse);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        ADD_FAILURE() << "the child did not end normally";
        return false;
    }
    EXPECT_NE(WEXITSTATUS(status), kNoDrop) << "capabilities or the size limit could not be set";
    EXPECT_NE(WEXITSTATUS(status), kDirWritable) << "the directory can still be written";
    return WEXITSTATUS(status) == kTrue;
}

class UnwritableDirectoryTest : public ProfileTest {
protected:
    void TearDown() override { chmod(dir_.path().c_str(), 0700); }

    void MakeDirectoryUnwritable(const std::string& bytes) {
        WriteFileBytes(path_, bytes);
        ASSERT_EQ(chmod(path_.c_str(), 0600), 0);
        ASSERT_EQ(chmod(dir_.path().c_str(), 0500), 0);
        ASSERT_EQ(stat(path_.c_str(), &before_), 0);
    }
    void ExpectTheSameFile() {
        struct stat after {};
        ASSERT_EQ(stat(path_.c_str(), &after), 0);
        EXPECT_EQ(before_.st_ino, after.st_ino);  // the same file, not a new one
        EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"KELMAR32.INI"});
    }

    struct stat before_ {};
};

// A writable file in a directory that can't be written: no file can be made
// beside it, so it is rewritten in place, every other line kept, and cut to
// a shorter new length.
TEST_F(UnwritableDirectoryTest, WritableFileIsRewrittenInPlace) {
    MakeDirectoryUnwritable("; note\r\n[K]\r\nA=1\r\nB=2\r\n[Other]\r\nC=3\r\n");

    EXPECT_TRUE(RunWithoutCapabilities(dir_.path(), [this] {
        return Write("A", std::string(300, 'a')) && Write("B", "22") && Write("A", "x");
    }));

    EXPECT_EQ(ReadFileBytes(path_), "; note\r\n[K]\r\nA=x\r\nB=22\r\n[Other]\r\nC=3\r\n");
    ExpectTheSameFile();
}

// No room for the longer file (a size limit standing in for a full disk):
// the room is asked for before any byte changes, so the old file stays whole.
TEST_F(UnwritableDirectoryTest, NoRoomForTheNewContentLeavesTheOldFileWhole) {
    const std::string old = "[K]\r\nA=1\r\n" + std::string(1000, ';') + "\r\n[Last]\r\nC=3\r\n";
    MakeDirectoryUnwritable(old);

    EXPECT_FALSE(RunWithoutCapabilities(
        dir_.path(), [this] { return Write("A", std::string(2000, 'a')); }, old.size() + 100));

    EXPECT_EQ(ReadFileBytes(path_), old);
    ExpectTheSameFile();
}

struct LinkCase {
    const char* name;
    // Links made in order, each "name -> target"; the first is KELMAR32.INI.
    std::vector<std::pair<std::string, std::string>> links;
    const char* file;  // where the last link leads, from the test's directory
    bool fileExists;
};

class ProfileLinkTest : public ProfileTest, public ::testing::WithParamInterface<LinkCase> {};

// The link stays as it was and the file it leads to takes the new value,
// with its permission bits; no temporary file is left beside either.
TEST_P(ProfileLinkTest, WriteGoesThroughTheLink) {
    const LinkCase& c = GetParam();
    ASSERT_EQ(mkdir(dir_.File("real").c_str(), 0700), 0);
    const std::string file = dir_.File(c.file);
    if (c.fileExists) {
        WriteFileBytes(file, "[K]\r\nA=1\r\n[Other]\r\nC=3\r\n");
        ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    }
    for (const auto& [name, target] : c.links) {
        const std::string text = target.starts_with('/') ? dir_.File(target.substr(1)) : target;
        ASSERT_EQ(symlink(text.c_str(), dir_.File(name).c_str()), 0) << name;
    }

    EXPECT_TRUE(Write("A", "2"));

    for (const auto& [name, target] : c.links) {
        EXPECT_TRUE(std::filesystem::is_symlink(dir_.File(name))) << name;
    }
    EXPECT_EQ(ReadFileBytes(file),
              c.fileExists ? "[K]\r\nA=2\r\n[Other]\r\nC=3\r\n" : "[K]\nA=2\n");
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    if (c.fileExists) {
        EXPECT_EQ(info.st_mode & 07777, 0640u);
    }
    EXPECT_EQ(Read("A"), "2");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path())) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

// A leading "/" stands for the test's directory, made absolute.
INSTANTIATE_TEST_SUITE_P(
    Links, ProfileLinkTest,
    ::testing::Values(
        LinkCase{"Relative", {{"KELMAR32.INI", "real/settings.ini"}}, "real/settings.ini", true},
        LinkCase{"Absolute", {{"KELMAR32.INI", "/real/settings.ini"}}, "real/settings.ini", true},
        LinkCase{"ChainOfTwo",
                 {{"KELMAR32.INI", "real/middle.ini"}, {"real/middle.ini", "settings.ini"}},
                 "real/settings.ini",
                 true},
        LinkCase{
            "DanglingCreatesTheTarget", {{"KELMAR32.INI", "real/new.ini"}}, "real/new.ini", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileTest, LinkLoopIsRefusedAndNothingIsMade) {
    ASSERT_EQ(symlink("loop.ini", path_.c_str()), 0);
    ASSERT_EQ(symlink("KELMAR32.INI", dir_.File("loop.ini").c_str()), 0);
    EXPECT_FALSE(Write("A", "1"));
    EXPECT_EQ(DirectoryEntries().size(), 2u);
}

// A pid that ran in this test and has ended.
pid_t DeadPid() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// Only exactly "<name>.tmp<pid>-<n>" (n below 16) of a writer that is gone
// goes; a live writer's file and every near miss stay.
TEST_F(ProfileTest, DeadWritersTemporariesAreRemovedAndNothingElse) {
    WriteFileBytes(path_, "[K]\nA=1\n");
    const std::string dead = std::to_string(DeadPid());
    const std::string live = std::to_string(getpid());
    const std::vector<std::string> doomed = {"KELMAR32.INI.tmp" + dead + "-0",
                                             "KELMAR32.INI.tmp" + dead + "-15"};
    const std::vector<std::string> kept = {
        "KELMAR32.INI",
        "KELMAR32.INI.tmp" + live + "-0",   // a live writer's
        "KELMAR32.INI.tmp" + dead + "-16",  // never a name of ours
        "KELMAR32.INI.tmp0" + dead + "-0",  // leading zero
        "KELMAR32.INI.tmp" + dead + "-01",  // leading zero
        "KELMAR32.INI.tmp" + dead + "-0x",  // more after the number
        "KELMAR32.INI.tmp" + dead + "-",    // no number
        "KELMAR32.INI.tmp" + dead,          // no attempt
        "KELMAR32.INI.tmp-" + dead + "-0",  // a sign
        "KELMAR32.INI.tmp0-0",              // pid 0
        "KELMAR32.INI.tmp99999999999-0",    // beyond any pid
        "OTHER.INI.tmp" + dead + "-0",      // another file's
        "XKELMAR32.INI.tmp" + dead + "-0",  // another file's
        "KELMAR32.INI.bak" + dead + "-0",   // not a temporary
    };
    for (const auto& name : doomed) WriteFileBytes(dir_.File(name), "x");
    for (const auto& name : kept) {
        if (name != "KELMAR32.INI") WriteFileBytes(dir_.File(name), "x");
    }

    RemoveDeadWritersTemporaries(path_);

    std::vector<std::string> left = DirectoryEntries();
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
}

// Through a link, the temporaries live beside the file it leads to.
TEST_F(ProfileTest, DeadWritersTemporariesBesideALinksTargetAreRemoved) {
    ASSERT_EQ(mkdir(dir_.File("real").c_str(), 0700), 0);
    WriteFileBytes(dir_.File("real/settings.ini"), "[K]\nA=1\n");
    ASSERT_EQ(symlink("real/settings.ini", path_.c_str()), 0);
    const std::string stale = dir_.File("real/settings.ini.tmp" + std::to_string(DeadPid()) + "-3");
    WriteFileBytes(stale, "x");

    RemoveDeadWritersTemporaries(path_);

    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(dir_.File("real/settings.ini")));
}

TEST(ProfileWriteFailure, EmptyPathDoesNothing) {
    const std::string value = "15";
    EXPECT_FALSE(WritePrivateProfileString("K", "TIMER", &value, ""));
    EXPECT_FALSE(WritePrivateProfileString("K", "TIMER", nullptr, ""));
}

TEST(ProfileWriteFailure, UnwritableLocationsFailQuietly) {
    ProfileTempDir dir;
    const std::string notADirectory = dir.File("plain");
    WriteFileBytes(notADirectory, "keep");
    const std::string value = "15";
    // Root ignores directory permissions, so the failures are made otherwise.
    for (const std::string& path : {notADirectory + "/KELMAR32.INI", "/proc/kelmar-test.ini"s,
                                    "/proc/self/status"s, dir.path()}) {
        EXPECT_FALSE(WritePrivateProfileString("K", "TIMER", &value, path)) << path;
        EXPECT_EQ(GetPrivateProfileString("K", "TIMER", "d", 256, path), "d") << path;
    }
    EXPECT_EQ(ReadFileBytes(notADirectory), "keep");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
}

TEST_F(ProfileTest, FifoIsNeitherWaitedOnNorReplaced) {
    ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
    EXPECT_EQ(Read("TO"), "(default)");
    EXPECT_FALSE(Write("TO", "a"));
    struct stat info {};
    ASSERT_EQ(stat(path_.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(ProfileTest, OverlongFileReadsItsFirstLinesAndIsNeverRewritten) {
    WriteFileBytes(path_, "[K]\nTO=a\n");
    const std::size_t size = kMaxProfileFileBytes + 1;
    ASSERT_EQ(truncate(path_.c_str(), static_cast<off_t>(size)), 0);  // a tail of NUL bytes
    EXPECT_EQ(Read("TO"), "a");
    EXPECT_FALSE(Write("TO", "b"));
    EXPECT_FALSE(WritePrivateProfileString("K", "TO", nullptr, path_));
    EXPECT_EQ(std::filesystem::file_size(path_), size);
    EXPECT_EQ(Read("TO"), "a");
}

TEST_F(ProfileTest, FileOfExactlyTheLimitIsRewritable) {
    std::string bytes = "[K]\nTO=a\n";
    bytes.append(kMaxProfileFileBytes - bytes.size() - 1, 'x').append("\n");
    WriteFileBytes(path_, bytes);
    EXPECT_TRUE(Write("TO", "b"));
    EXPECT_EQ(Read("TO"), "b");
}

TEST_F(ProfileTest, MegabyteValueIsCutOnReadAndKeptOnOtherWrites) {
    const std::string big = "BIG=" + std::string(1 << 20, 'v') + "\n";
    WriteFileBytes(path_, "[K]\n" + big);
    EXPECT_EQ(Read("BIG"), std::string(255, 'v'));
    EXPECT_TRUE(Write("TO", "a"));
    EXPECT_EQ(ReadFileBytes(path_), "[K]\n" + big + "TO=a\n");
}

TEST_F(ProfileTest, BinaryJunkSurvivesWritesByteForByte) {
    // The same junk on every run, so that a failure can be run again.
    std::mt19937 random(932);  // NOLINT(bugprone-random-generator-seed)
    std::string junk(1 << 20, '\0');
    for (char& c : junk) c = static_cast<char>(random() & 0xFF);
    // A megabyte line of invalid CP932 and NUL bytes, then more junk lines.
    const std::string longLine(1 << 20, '\x80');
    const std::string before = junk + "\n" + longLine + "\n[K]\nTO=a\n\xFF\x00\x83\n"s;
    WriteFileBytes(path_, before);
    EXPECT_EQ(Read("TO"), "a");
    EXPECT_TRUE(Write("FROM", "b"));
    EXPECT_EQ(ReadFileBytes(path_), before + "FROM=b\n");
    EXPECT_EQ(Read("FROM"), "b");
}

TEST_F(ProfileTest, SectionReadGivesFirstValuesCutToBuffer) {
    WriteFileBytes(path_, "[K]\nA=" + std::string(300, 'a') + "\nB=\nA=x\n b = y\n[L]\nC=1\n");
    const std::vector<std::pair<std::string, std::string>> expected = {{"A", std::string(255, 'a')},
                                                                       {"B", ""}};
    EXPECT_EQ(GetPrivateProfileSection("K", 256, path_), expected);
    EXPECT_TRUE(GetPrivateProfileSection("K", 256, dir_.File("missing")).empty());
}

TEST(GetCurrentDirectory, CopiesDirectoryWhenItFits) {
    ProfileTempDir dir;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    char buffer[4096];
    const DWORD length = GetCurrentDirectory(sizeof buffer, buffer);
    char tiny[4];
    const DWORD tooShort = GetCurrentDirectory(sizeof tiny, tiny);
    std::filesystem::current_path(previous);
    EXPECT_EQ(std::string(buffer, length), std::filesystem::canonical(dir.path()).string());
    EXPECT_EQ(tooShort, 0u);
}

}  // namespace
