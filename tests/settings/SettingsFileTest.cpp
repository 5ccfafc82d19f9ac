// The settings store: the path, field writes, the host list kept under COUNT
// and KELMAR<n>, and golden CP932 files compared byte for byte.
#include "settings/SettingsFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/text/ProfileTestSupport.h"
#include "tests/settings/SettingsDirTest.h"

namespace {

using Hosts = std::vector<std::string>;

// Puts the section header in front of a body, so an expected file can be spelt out whole.
std::string Ini(std::string_view body) {
    return "[KELMAR32]\n" + std::string(body);
}

// Reads a golden file's raw bytes from the test data directory named at build time.
std::string DataFile(std::string_view name) {
    return ReadFileBytes(std::string(KELMAR_SETTINGS_TEST_DATA) + "/" + std::string(name));
}

// Adds checks of the settings file's raw bytes and of whether it exists at all.
class SettingsFileTest : public SettingsDirTest {
protected:
    std::string FileBytes() const { return ReadFileBytes(IniPath()); }
    bool FileExists() const { return std::filesystem::exists(IniPath()); }
};

TEST_F(SettingsFileTest, PathIsCurrentDirectoryAndFileName) {
    // The expected path uses the canonical form of the temporary directory, since the store forms
    // its path from the current directory as the system reports it, with symbolic links resolved.
    EXPECT_EQ(SettingsPath(), std::filesystem::canonical(dir_.path()).string() + "/KELMAR32.INI");
}

TEST_F(SettingsFileTest, RootDirectoryGivesTwoSlashes) {
    std::filesystem::current_path("/");
    FormSettingsPath();
    // In the root directory the separator is still added after "/", which gives the doubled slash.
    EXPECT_EQ(SettingsPath(), "//KELMAR32.INI");
}

TEST_F(SettingsFileTest, NothingIsReadOrWrittenBeforePathIsFormed) {
    GivenFile(Ini("TIMER=30\nCOUNT=1\nKELMAR1=a\n"));
    // After the reset the path is empty, so reads fall back to their defaults or to nothing,
    // writes return false, and the file keeps its bytes.
    ResetSettingsPathForTesting();
    EXPECT_EQ(SettingsPath(), "");
    EXPECT_EQ(ReadSetting(kKeyTimer, "15"), "15");
    EXPECT_TRUE(LoadHostEntries().empty());
    EXPECT_FALSE(WriteSetting(kKeyTimer, "15"));
    EXPECT_FALSE(WriteFieldSetting(kKeyTo, ""));
    EXPECT_FALSE(AppendHostEntry("b"));
    EXPECT_EQ(FileBytes(), Ini("TIMER=30\nCOUNT=1\nKELMAR1=a\n"));
}

// Enters nested directories until the current directory is `length` bytes long.
void EnterDirectoryOfLength(std::size_t length) {
    // Each pass reads the current directory again and adds one level, until the length is exactly
    // the one asked for.
    for (std::string cwd = std::filesystem::current_path().string(); cwd.size() < length;
         cwd = std::filesystem::current_path().string()) {
        // Example: from 100 bytes toward 400, room is 299, more than 250, so a 200-byte name is
        // made (301 bytes); the next pass has room 98 and makes a 98-byte name, ending at exactly
        // 400.
        const std::size_t room = length - cwd.size() - 1;  // one byte for the slash
        const std::size_t name = room > 250 ? 200 : room;
        // A room of zero means that only the slash would fit, e.g. when the current directory is
        // one byte short of the target, and no name can make up the difference.
        ASSERT_GT(name, 0u);
        const std::string dir(name, 'd');
        std::filesystem::create_directory(dir);
        std::filesystem::current_path(dir);
    }
}

TEST_F(SettingsFileTest, PathMustFitTheBufferWithItsTerminatingZero) {
    const std::size_t fileName = std::string_view("/KELMAR32.INI").size();
    // The longest directory leaves room for "/KELMAR32.INI" and the terminating zero, so the
    // formed path is one byte under kSettingsPathBufferSize.
    const std::size_t longest = kSettingsPathBufferSize - 1 - fileName;
    EnterDirectoryOfLength(longest);
    FormSettingsPath();
    EXPECT_EQ(SettingsPath().size(), kSettingsPathBufferSize - 1);
    EXPECT_TRUE(WriteSetting(kKeyTimer, "15"));
    EXPECT_EQ(ReadFileBytes(SettingsPath()), Ini("TIMER=15\n"));

    // Steps out of the last level and builds one byte deeper, so the path would fill the whole
    // buffer and leave no room for the zero.
    ASSERT_EQ(chdir(".."), 0);
    EnterDirectoryOfLength(longest + 1);
    FormSettingsPath();
    // A path that does not fit is not cut: it is left empty, the write fails and no file appears
    // in the directory.
    EXPECT_EQ(SettingsPath(), "");
    EXPECT_FALSE(WriteSetting(kKeyTimer, "15"));
    EXPECT_FALSE(std::filesystem::exists("KELMAR32.INI"));
}

TEST_F(SettingsFileTest, DirectoryGoneAfterFormingFailsQuietly) {
    // The path is formed inside sub, then sub is replaced by a plain file of the same name, so the
    // stored path leads through a file and every call must fail or fall back.
    std::filesystem::create_directory("sub");
    std::filesystem::current_path("sub");
    FormSettingsPath();
    std::filesystem::current_path(dir_.path());
    std::filesystem::remove("sub");
    WriteFileBytes(dir_.File("sub"), "a file now");  // root would write into any directory
    EXPECT_FALSE(WriteSetting(kKeyTimer, "15"));
    EXPECT_FALSE(AppendHostEntry("a"));
    EXPECT_FALSE(RemoveSetting(kKeyTo));
    EXPECT_EQ(ReadSetting(kKeyTimer, "15"), "15");
    EXPECT_TRUE(LoadHostEntries().empty());
    EXPECT_EQ(ReadFileBytes(dir_.File("sub")), "a file now");
}

TEST_F(SettingsFileTest, MailFieldEmptiedRemovesKeyButTimerKeepsEmptyValue) {
    GivenFile(Ini("TIMER=30\nTO=a@example.jp\n"));
    // Mail fields and the timer differ on an empty value: the field write deletes TO, while TIMER
    // is kept with nothing after the equals sign and reads back as empty, not as the default 15.
    EXPECT_TRUE(WriteFieldSetting(kKeyTo, ""));
    EXPECT_TRUE(WriteSetting(kKeyTimer, ""));
    EXPECT_EQ(FileBytes(), Ini("TIMER=\n"));
    EXPECT_EQ(ReadSetting(kKeyTimer, "15"), "");
    EXPECT_EQ(ReadSetting(kKeyTo, ""), "");
}

TEST_F(SettingsFileTest, SettingOfThreeHundredBytesReadsBackCut) {
    const std::string subject(300, 's');
    EXPECT_TRUE(WriteFieldSetting(kKeySubject, subject));
    // A value longer than the read buffer is written whole but read back cut to its first 255
    // bytes.
    EXPECT_EQ(FileBytes(), Ini("SUBJECT=" + subject + "\n"));  // stored whole
    EXPECT_EQ(ReadSetting(kKeySubject, ""), subject.substr(0, 255));
}

// The reads and write-backs of a start, in the order the monitor window makes them.
TEST_F(SettingsFileTest, StartWriteBackRemovesEmptyMailKeysAndAddsTimer) {
    GivenFile(Ini("TO=\nFROM=f@example.jp\nSMTP=\nSUBJECT=s\nEMAILSW=1\n"));
    // TIMER is missing, so its default 15 is written and lands after the existing keys; TO and
    // SMTP read as empty and their write-back removes them, while FROM and SUBJECT are written
    // back unchanged in place.
    WriteSetting(kKeyTimer, ReadSetting(kKeyTimer, "15"));
    for (const auto key : {kKeyTo, kKeyFrom, kKeySmtp, kKeySubject}) {
        WriteFieldSetting(key, ReadSetting(key, ""));
    }
    EXPECT_EQ(FileBytes(), Ini("FROM=f@example.jp\nSUBJECT=s\nEMAILSW=1\nTIMER=15\n"));
}

// One step of a host-list case: an append of the text, or a removal of every shown entry equal to
// it.
struct Step {
    enum Kind { kAppend, kRemove } kind;
    std::string text;
};

Step Append(std::string text) {
    return {Step::kAppend, std::move(text)};
}
Step Remove(std::string text) {
    return {Step::kRemove, std::move(text)};
}

// A named case: the file before the steps, the steps, and the list and bytes expected afterwards.
struct HostListCase {
    const char* label;
    std::string before;  // empty: no file
    std::vector<Step> steps;
    Hosts hosts;        // what a load shows afterwards
    std::string after;  // the file afterwards
};

class HostListTest : public SettingsFileTest, public ::testing::WithParamInterface<HostListCase> {};

TEST_P(HostListTest, StepsLeaveFileAndList) {
    const HostListCase& c = GetParam();
    // An empty before means no file exists, so the first step starts from an absent file.
    if (!c.before.empty()) GivenFile(c.before);
    for (const Step& step : c.steps) {
        // The steps' results are not checked; each case is judged only by the final list and file
        // bytes.
        if (step.kind == Step::kAppend) AppendHostEntry(step.text);
        if (step.kind == Step::kRemove) RemoveHostEntries(step.text);
    }
    EXPECT_EQ(LoadHostEntries(), c.hosts);
    EXPECT_EQ(FileBytes(), c.after);
}

// Longer than the 255 bytes a read returns, so the entry shows cut and must be removed by its cut
// text.
const std::string kLong(300, 'h');

// Appends write KELMAR<COUNT+1> and raise COUNT, and removals never renumber, so a, b, c, remove
// b, d leaves COUNT=4 with slots 1, 3 and 4. COUNT is read like atoi ("+2x" gives 2, text gives 0,
// values past int give the int maximum); a load shows slots 1 to COUNT in number order, skipping
// absent or blank ones, and at the int maximum an append is refused and the file left unchanged.
INSTANTIATE_TEST_SUITE_P(
    Store, HostListTest,
    ::testing::Values(
        HostListCase{"AppendThreeRemoveSecondAppend",
                     "",
                     {Append("a"), Append("b"), Append("c"), Remove("b"), Append("d")},
                     {"a", "c", "d"},
                     Ini("COUNT=4\nKELMAR1=a\nKELMAR3=c\nKELMAR4=d\n")},
        HostListCase{"EqualEntriesRemovedTogether",
                     "",
                     {Append("a"), Append("b"), Append("a"), Remove("a")},
                     {"b"},
                     Ini("COUNT=3\nKELMAR2=b\n")},
        HostListCase{"RemoveIsCaseSensitive",
                     "",
                     {Append("Host"), Remove("host")},
                     {"Host"},
                     Ini("COUNT=1\nKELMAR1=Host\n")},
        HostListCase{
            "EmptyTextIsStoredButNotShown", "", {Append("")}, {}, Ini("COUNT=1\nKELMAR1=\n")},
        HostListCase{
            "MissingCountShowsNothing", Ini("KELMAR1=stale\n"), {}, {}, Ini("KELMAR1=stale\n")},
        HostListCase{"MissingCountAppendReplacesEntryOne",
                     Ini("KELMAR1=stale\nKELMAR2=old\n"),
                     {Append("new")},
                     {"new"},
                     Ini("KELMAR1=new\nKELMAR2=old\nCOUNT=1\n")},
        HostListCase{"NonNumericCountIsZero",
                     Ini("COUNT=abc\nKELMAR1=stale\n"),
                     {Append("new")},
                     {"new"},
                     Ini("COUNT=1\nKELMAR1=new\n")},
        HostListCase{"CountReadLikeAtoi",
                     Ini("count = +2x\nKELMAR1=a\nKELMAR2=b\nKELMAR3=c\n"),
                     {},
                     {"a", "b"},
                     Ini("count = +2x\nKELMAR1=a\nKELMAR2=b\nKELMAR3=c\n")},
        HostListCase{"NegativeCountShowsNothingAndAppendsBelowOne",
                     Ini("COUNT=-3\nKELMAR1=a\n"),
                     {Append("x")},
                     {},
                     Ini("COUNT=-2\nKELMAR1=a\nKELMAR-2=x\n")},
        HostListCase{"KeyAboveCountIgnoredUntilAppendReachesIt",
                     Ini("COUNT=1\nKELMAR1=a\nKELMAR2=old\n"),
                     {Append("b")},
                     {"a", "b"},
                     Ini("COUNT=2\nKELMAR1=a\nKELMAR2=b\n")},
        HostListCase{"RemoveIgnoresKeyAboveCount",
                     Ini("COUNT=1\nKELMAR1=a\nKELMAR2=a\n"),
                     {Remove("a")},
                     {},
                     Ini("COUNT=1\nKELMAR2=a\n")},
        HostListCase{"LargestCountLoadsKeysPresentAndRefusesAppend",
                     Ini("COUNT=2147483647\nKELMAR1000000=m\nKELMAR5=f\nKELMAR1=o\n"
                         "KELMAR2147483647=z\nKELMAR2147483648=beyond\n"),
                     {Append("new")},
                     {"o", "f", "m", "z"},
                     Ini("COUNT=2147483647\nKELMAR1000000=m\nKELMAR5=f\nKELMAR1=o\n"
                         "KELMAR2147483647=z\nKELMAR2147483648=beyond\n")},
        HostListCase{"CountBeyondIntIsLargest",
                     Ini("COUNT=99999999999\nKELMAR3=c\n"),
                     {Append("new")},
                     {"c"},
                     Ini("COUNT=99999999999\nKELMAR3=c\n")},
        HostListCase{"AppendReachesLargestCount",
                     Ini("COUNT=2147483646\n"),
                     {Append("x")},
                     {"x"},
                     Ini("COUNT=2147483647\nKELMAR2147483647=x\n")},
        HostListCase{"RemoveUnderLargestCount",
                     Ini("COUNT=2147483647\nKELMAR7=a\nKELMAR9=b\nKELMAR2000000000=a\n"),
                     {Remove("a")},
                     {"b"},
                     Ini("COUNT=2147483647\nKELMAR9=b\n")},
        HostListCase{"HolesSkipped",
                     Ini("COUNT=4\nKELMAR1=\nKELMAR2=  \nKELMAR4=d\n"),
                     {},
                     {"d"},
                     Ini("COUNT=4\nKELMAR1=\nKELMAR2=  \nKELMAR4=d\n")},
        HostListCase{"NumberOrderNotFileOrder",
                     Ini("COUNT=10\nKELMAR10=ten\nKELMAR9=nine\nKELMAR1=one\n"),
                     {},
                     {"one", "nine", "ten"},
                     Ini("COUNT=10\nKELMAR10=ten\nKELMAR9=nine\nKELMAR1=one\n")},
        HostListCase{"OnlyExactKeySpellingsCount",
                     Ini("COUNT=3\nkelmar1=lower\nKELMAR02=zero\nKELMAR 3=space\nKELMAR+3=plus\n"),
                     {},
                     {"lower"},
                     Ini("COUNT=3\nkelmar1=lower\nKELMAR02=zero\nKELMAR 3=space\nKELMAR+3=plus\n")},
        HostListCase{"RepeatedKeyShowsFirstLine",
                     Ini("COUNT=1\nKELMAR1=first\nKELMAR1=second\n"),
                     {Remove("second")},
                     {"first"},
                     Ini("COUNT=1\nKELMAR1=first\nKELMAR1=second\n")},
        HostListCase{"RemovingRepeatedKeyTakesEveryLine",
                     Ini("COUNT=1\nKELMAR1=first\nKELMAR1=second\n"),
                     {Remove("first")},
                     {},
                     Ini("COUNT=1\n")},
        HostListCase{"LongEntryRemovedByTheTextItShowsAs",
                     Ini("COUNT=1\nKELMAR1=" + kLong + "\n"),
                     {Remove(kLong.substr(0, 255))},
                     {},
                     Ini("COUNT=1\n")},
        HostListCase{"OtherSectionsIgnored",
                     "[Other]\nCOUNT=5\nKELMAR1=x\n[KELMAR32]\nCOUNT=1\nKELMAR1=y\n",
                     {Remove("x")},
                     {"y"},
                     "[Other]\nCOUNT=5\nKELMAR1=x\n[KELMAR32]\nCOUNT=1\nKELMAR1=y\n"},
        // Undefined CP932 bytes read as U+FFFD, so entries that differ only there
        // show alike and one delete takes them all.
        HostListCase{"InvalidBytesShowAsReplacementAndDeleteTogether",
                     Ini("COUNT=3\nKELMAR1=\x80"
                         "a\nKELMAR2=\xA0"
                         "a\nKELMAR3=b\n"),
                     {Remove("\uFFFD"
                             "a")},
                     {"b"},
                     Ini("COUNT=3\nKELMAR3=b\n")}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SettingsFileTest, InvalidBytesShowAsReplacementCharacter) {
    GivenFile(
        Ini("COUNT=2\nKELMAR1=\x80"
            "a\nKELMAR2=\x83\n"));
    // Each value's unreadable byte becomes one U+FFFD, in the middle of a value as at its end,
    // while the readable "a" after it is kept.
    EXPECT_EQ(LoadHostEntries(), (Hosts{"\uFFFD"
                                        "a",
                                        "\uFFFD"}));
}

TEST_F(SettingsFileTest, FirstStartGolden) {
    // Replays a first start with no file: the default timer, the write-back of the empty mail
    // fields, hosts appended and one removed, and Japanese text stored in CP932; the bytes must
    // equal first_start.ini exactly.
    WriteSetting(kKeyTimer, ReadSetting(kKeyTimer, "15"));
    for (const auto key : {kKeyTo, kKeyFrom, kKeySmtp, kKeySubject}) {
        WriteFieldSetting(key, ReadSetting(key, ""));
    }
    AppendHostEntry("127.0.0.1");
    AppendHostEntry("localhost");
    AppendHostEntry("127.0.0.2");
    RemoveHostEntries("localhost");
    AppendHostEntry("監視サーバ");
    WriteFieldSetting(kKeySubject, "ソフト障害");
    WriteFieldSetting(kKeyTo, "admin@example.jp");
    WriteSetting(kKeyEmailSwitch, "1");
    EXPECT_EQ(FileBytes(), DataFile("first_start.ini"));
    // localhost was slot 2, and removing it does not renumber, so the list shows the hosts of
    // slots 1, 3 and 4.
    EXPECT_EQ(LoadHostEntries(), (Hosts{"127.0.0.1", "127.0.0.2", "監視サーバ"}));
    EXPECT_EQ(ReadSetting(kKeySubject, ""), "ソフト障害");
}

// A hand-edited file with CR LF line ends, comments, another section, a line
// of invalid CP932, a repeated key and a last line without a line end.
TEST_F(SettingsFileTest, HandEditedFileKeepsEverythingNotWrittenGolden) {
    const std::string before = DataFile("kept_before.ini");
    // An empty read would make the golden comparison meaningless, so the test stops when the data
    // file is missing.
    ASSERT_FALSE(before.empty());
    GivenFile(before);
    EXPECT_EQ(LoadHostEntries(), (Hosts{"ソフト", "127.0.0.1"}));
    WriteSetting(kKeyTimer, "45");
    WriteFieldSetting(kKeySubject, "");
    WriteFieldSetting(kKeyTo, "a@example.jp");
    AppendHostEntry("新ホスト");
    RemoveHostEntries("ソフト");
    // The file must equal kept_after.ini byte for byte, so everything these calls do not write,
    // line ends and comments included, must stay as it was.
    EXPECT_EQ(FileBytes(), DataFile("kept_after.ini"));
    // After ソフト is removed and 新ホスト appended, the list shows the remaining older host first, then
    // the new one.
    EXPECT_EQ(LoadHostEntries(), (Hosts{"127.0.0.1", "新ホスト"}));
}

}  // namespace
