// The profile functions on real files: cutting to the buffer, creation,
// byte-exact rewrites, atomic replacement, and files that are not what they
// should be (missing, unwritable, not regular, over-long, binary).
#include "platform/text/Profile.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "platform/text/ProfileFile.h"
#include "tests/platform/ProfileTestSupport.h"

namespace {

using namespace std::string_literals;

// Concatenates unit the given number of times; the cut cases use it to build long runs of
// multi-byte characters.
std::string Repeat(std::string_view unit, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text.append(unit);
    return text;
}

// Each test gets a fresh temporary directory with one profile path in it. Read and Write always
// address section "K" of that file, so tests vary only key, value and buffer size.
class ProfileTest : public ::testing::Test {
protected:
    std::string Read(std::string_view key, std::string_view defaultValue = "(default)",
                     std::size_t bufferSize = 256) {
        // The default "(default)" differs from every value the tests write, so a miss can be told
        // apart from an empty hit.
        return GetPrivateProfileString("K", key, defaultValue, bufferSize, path_);
    }
    BOOL Write(std::string_view key, const std::string& value) {
        // The value goes in by pointer; a null pointer instead means removal, as the removal tests
        // use.
        return WritePrivateProfileString("K", key, &value, path_);
    }
    // Lists bare file names, so tests can assert that no temporary file is left beside the
    // profile.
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
    // An empty path reads the default instead of failing.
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
    // Writes the value under V, then reads it back, and also reads a missing key with the same
    // value as its default. Both reads must come back cut the same way.
    const CutCase& c = GetParam();
    ASSERT_TRUE(Write("V", c.value));
    EXPECT_EQ(Read("V", "", c.bufferSize), c.expected);
    EXPECT_EQ(Read("MISSING", c.value, c.bufferSize), c.expected);
}

// Buffer sizes count CP932 bytes including the terminator, so at most bufferSize − 1 bytes come
// back. With a leading "a", 1 + 127 × 2 = 255 bytes, which fills the buffer exactly. A buffer of 1
// holds only the terminator and a buffer of 0 holds nothing, so both give an empty string.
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
    // A new file gets its section header first and uses LF line endings.
    EXPECT_EQ(ReadFileBytes(path_), "[K]\nTIMER=15\n");
    EXPECT_EQ(Read("TIMER"), "15");
}

TEST_F(ProfileTest, ValuesReadBackAsWrittenExceptEndBlanks) {
    // A backslash, quotes, '=' and ';' all survive the round trip; only leading and trailing
    // blanks are lost.
    for (const std::string& value : {"ソフト\\表示"s, "\"quoted\""s, "a=b;c"s, "  padded  "s}) {
        ASSERT_TRUE(Write("V", value));
        // The expected value is the written one with spaces trimmed at both ends. No value here is
        // all spaces, so find_first_not_of never returns npos.
        const auto first = value.find_first_not_of(' ');
        const auto last = value.find_last_not_of(' ');
        EXPECT_EQ(Read("V"), value.substr(first, last - first + 1));
    }
}

TEST_F(ProfileTest, RemovalTakesEveryLineOfKeyAndKeepsTheRest) {
    WriteFileBytes(path_, "; c\n[K]\nTO=a\nX=1\nto=b\n[L]\nTO=c\n");
    EXPECT_TRUE(WritePrivateProfileString("K", "TO", nullptr, path_));
    // Removal matches key names ignoring case, so "to" goes along with "TO". It stays inside [K]
    // and keeps the comment line and section [L].
    EXPECT_EQ(ReadFileBytes(path_), "; c\n[K]\nX=1\n[L]\nTO=c\n");
    EXPECT_EQ(Read("TO"), "(default)");
}

TEST_F(ProfileTest, RemovalFromMissingFileCreatesNothing) {
    EXPECT_TRUE(WritePrivateProfileString("K", "TO", nullptr, path_));
    // Removing a key from a missing file reports success and creates no file.
    EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(ProfileTest, DeleteSeveralKeysInOneRewrite) {
    WriteFileBytes(path_, "[K]\nA=1\nB=2\nC=3\n");
    const std::vector<std::string> keys = {"A", "c"};
    // Keys match ignoring case, so "c" removes "C", and all listed keys go in one rewrite. An
    // empty path fails.
    EXPECT_TRUE(DeletePrivateProfileKeys("K", keys, path_));
    EXPECT_EQ(ReadFileBytes(path_), "[K]\nB=2\n");
    EXPECT_FALSE(DeletePrivateProfileKeys("K", keys, ""));
}

TEST_F(ProfileTest, UnstorableNamesAreRefusedAndFileUntouched) {
    WriteFileBytes(path_, "[K]\nA=1\n");
    const std::string value = "x";
    // These are refused: a key containing '=', an empty key, and a section name containing ']'.
    // None of them would parse back as written, and the file stays byte-for-byte the same.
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
    // The same inode shows that writing a value equal to the stored one leaves the file untouched.
    EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(ProfileTest, ReplacementKeepsModeAndLeavesNoTemporaryFile) {
    WriteFileBytes(path_, "[K]\nA=1\n");
    // The replacement file must carry over these permission bits from the old one.
    ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
    struct stat before {};
    ASSERT_EQ(stat(path_.c_str(), &before), 0);
    EXPECT_TRUE(Write("A", "2"));
    struct stat after {};
    ASSERT_EQ(stat(path_.c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);  // a new file was renamed into place
    // The mask 07777 drops the file-type bits, so only the permission, setuid, setgid and sticky
    // bits are compared.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"KELMAR32.INI"});
}

// Runs body as nobody when this is root (root ignores directory permissions),
// else as it is; true when body returned true.
bool RunWithoutRootPowers(const std::function<bool()>& body) {
    // When not root, directory permissions already apply, so body runs in this process.
    if (geteuid() != 0) return body();
    // The drop happens in a forked child so the test process keeps root for cleanup. The child
    // reports its result only through its exit status.
    const pid_t child = fork();
    if (child == 0) {
        // Supplementary groups are cleared first. The group is set before the user, because once
        // setresuid gives up root the process can no longer change its group.
        const bool dropped = setgroups(0, nullptr) == 0 && setresgid(65534, 65534, 65534) == 0 &&
                             setresuid(65534, 65534, 65534) == 0;
        // _exit skips the child's copy of exit handlers and test-framework teardown, which belong
        // to the parent.
        _exit(dropped && body() ? 0 : 1);
    }
    int status = 0;
    // A failed fork (child −1), a failed wait, or a child killed by a signal all count as false.
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// A writable file in a directory that can't be written: no file can be made
// beside it, so it is rewritten in place, every other line kept, and cut to
// a shorter new length.
TEST_F(ProfileTest, WritableFileInAnUnwritableDirectoryIsRewrittenInPlace) {
    // CRLF endings and the lines before and after [K] must come through unchanged.
    WriteFileBytes(path_, "; note\r\n[K]\r\nA=1\r\nB=2\r\n[Other]\r\nC=3\r\n");
    ASSERT_EQ(chmod(path_.c_str(), 0666), 0);
    // Mode 0555 makes the directory unwritable, so no file can be created next to the profile.
    ASSERT_EQ(chmod(dir_.path().c_str(), 0555), 0);
    struct stat before {};
    ASSERT_EQ(stat(path_.c_str(), &before), 0);

    const bool written = RunWithoutRootPowers([this] {
        // The first write grows the file by about 300 bytes and the last shrinks it again. The
        // in-place rewrite must therefore truncate the stale tail.
        return Write("A", std::string(300, 'a')) && Write("B", "22") && Write("A", "x");
    });

    // Permissions are restored before any assertion, so the temporary directory can still be
    // removed if a check fails.
    ASSERT_EQ(chmod(dir_.path().c_str(), 0700), 0);
    EXPECT_TRUE(written);
    EXPECT_EQ(ReadFileBytes(path_), "; note\r\n[K]\r\nA=x\r\nB=22\r\n[Other]\r\nC=3\r\n");
    struct stat after {};
    ASSERT_EQ(stat(path_.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);  // the same file, not a new one
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"KELMAR32.INI"});
}

TEST(ProfileWriteFailure, EmptyPathDoesNothing) {
    const std::string value = "15";
    // Neither storing nor removal accepts an empty path.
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
        // The paths are a file under a regular file, a new file in /proc, an existing /proc file,
        // and a directory. For each one the write fails and the read falls back to the default.
        EXPECT_FALSE(WritePrivateProfileString("K", "TIMER", &value, path)) << path;
        EXPECT_EQ(GetPrivateProfileString("K", "TIMER", "d", 256, path), "d") << path;
    }
    // The regular file that stood in the way of the path is not replaced.
    EXPECT_EQ(ReadFileBytes(notADirectory), "keep");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
}

TEST_F(ProfileTest, FifoIsNeitherWaitedOnNorReplaced) {
    // Opening a FIFO for reading would block until a writer appears. Getting the default back
    // shows the read does not wait.
    ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
    EXPECT_EQ(Read("TO"), "(default)");
    EXPECT_FALSE(Write("TO", "a"));
    struct stat info {};
    ASSERT_EQ(stat(path_.c_str(), &info), 0);
    // The path is still a FIFO, so no regular file was renamed over it.
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(ProfileTest, OverlongFileReadsItsFirstLinesAndIsNeverRewritten) {
    WriteFileBytes(path_, "[K]\nTO=a\n");
    const std::size_t size = kMaxProfileFileBytes + 1;
    // The file is extended to one byte over kMaxProfileFileBytes.
    ASSERT_EQ(truncate(path_.c_str(), static_cast<off_t>(size)), 0);  // a tail of NUL bytes
    // The key in the leading lines is still found, but both the write and the removal below
    // refuse, and the size stays the same.
    EXPECT_EQ(Read("TO"), "a");
    EXPECT_FALSE(Write("TO", "b"));
    EXPECT_FALSE(WritePrivateProfileString("K", "TO", nullptr, path_));
    EXPECT_EQ(std::filesystem::file_size(path_), size);
    EXPECT_EQ(Read("TO"), "a");
}

TEST_F(ProfileTest, FileOfExactlyTheLimitIsRewritable) {
    std::string bytes = "[K]\nTO=a\n";
    // The padding brings the file to exactly kMaxProfileFileBytes: the header lines, then a line
    // of x filling all but the last byte, then its newline.
    bytes.append(kMaxProfileFileBytes - bytes.size() - 1, 'x').append("\n");
    WriteFileBytes(path_, bytes);
    EXPECT_TRUE(Write("TO", "b"));
    EXPECT_EQ(Read("TO"), "b");
}

TEST_F(ProfileTest, MegabyteValueIsCutOnReadAndKeptOnOtherWrites) {
    // The 1 MiB value goes far past any read buffer. A read cuts it to 255 bytes, while a write of
    // another key copies the long line unchanged and appends TO after it.
    const std::string big = "BIG=" + std::string(1 << 20, 'v') + "\n";
    WriteFileBytes(path_, "[K]\n" + big);
    EXPECT_EQ(Read("BIG"), std::string(255, 'v'));
    EXPECT_TRUE(Write("TO", "a"));
    EXPECT_EQ(ReadFileBytes(path_), "[K]\n" + big + "TO=a\n");
}

TEST_F(ProfileTest, BinaryJunkSurvivesWritesByteForByte) {
    // The fixed seed makes the junk bytes the same on every run.
    std::mt19937 random(932);
    std::string junk(1 << 20, '\0');
    for (char& c : junk) c = static_cast<char>(random() & 0xFF);
    // A megabyte line of invalid CP932 and NUL bytes, then more junk lines.
    const std::string longLine(1 << 20, '\x80');
    // The s suffix makes the last literal a std::string, so its embedded \x00 stays in; a plain
    // literal would end there.
    const std::string before = junk + "\n" + longLine + "\n[K]\nTO=a\n\xFF\x00\x83\n"s;
    WriteFileBytes(path_, before);
    EXPECT_EQ(Read("TO"), "a");
    EXPECT_TRUE(Write("FROM", "b"));
    // The new key is appended at the end of [K], after the junk line that follows TO, and every
    // other byte is kept.
    EXPECT_EQ(ReadFileBytes(path_), before + "FROM=b\n");
    EXPECT_EQ(Read("FROM"), "b");
}

TEST_F(ProfileTest, SectionReadGivesFirstValuesCutToBuffer) {
    // Only the first occurrence of a key in [K] counts. The later "A=x" and " b = y" lines repeat
    // A and B, ignoring case and blanks, and are left out.
    WriteFileBytes(path_, "[K]\nA=" + std::string(300, 'a') + "\nB=\nA=x\n b = y\n[L]\nC=1\n");
    const std::vector<std::pair<std::string, std::string>> expected = {{"A", std::string(255, 'a')},
                                                                       {"B", ""}};
    EXPECT_EQ(GetPrivateProfileSection("K", 256, path_), expected);
    // A missing file gives an empty list.
    EXPECT_TRUE(GetPrivateProfileSection("K", 256, dir_.File("missing")).empty());
}

TEST(GetCurrentDirectory, CopiesDirectoryWhenItFits) {
    ProfileTempDir dir;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    char buffer[4096];
    // On success the result is the length without the terminator. The 4-byte buffer cannot hold
    // the temporary path, so that call returns 0.
    const DWORD length = GetCurrentDirectory(sizeof buffer, buffer);
    char tiny[4];
    const DWORD tooShort = GetCurrentDirectory(sizeof tiny, tiny);
    // The working directory is restored before assertions, so a failure does not leave the process
    // inside a directory that is about to be removed.
    std::filesystem::current_path(previous);
    // canonical resolves any symlinks in the temporary path, to match the resolved directory that
    // is reported.
    EXPECT_EQ(std::string(buffer, length), std::filesystem::canonical(dir.path()).string());
    EXPECT_EQ(tooShort, 0u);
}

}  // namespace
