// Corrupt and unwritable settings files through the monitor window: it opens
// with what can be loaded, and a later write keeps every other byte.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <ostream>

#include <QTest>

#include "platform/text/Cp932.h"
#include "settings/SettingsFile.h"
#include "tests/uisupport/UiTestSupport.h"

namespace {

// Only the first occurrence of from is replaced, and text comes back unchanged when from is
// absent. For example, "a\nSUBJECT=s\n" with "\nSUBJECT=s\n" to "\nSUBJECT=sx\n" gives
// "a\nSUBJECT=sx\n".
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A literal with its NUL bytes.
template <std::size_t N>
std::string LiteralBytes(const char (&literal)[N]) {
    // N counts the terminating NUL of the literal, so taking N - 1 bytes keeps every embedded \x00
    // that a plain const char* constructor would stop at. For example, "a\0b" has N = 4 and gives
    // a three-byte string.
    return std::string(literal, N - 1);
}

// Each value is 1 << 20 = 1048576 bytes; the MegabyteValues case expects the host shown cut to 255
// characters while the other section's value stays in the file untouched.
const std::string kMegabyteOfH(1 << 20, 'h');
const std::string kMegabyteOfB(1 << 20, 'b');

// stored is written as the settings file before the window opens; hosts, minutes and subject are
// what the window must show once it has loaded it.
struct BadFileCase {
    const char* name;
    std::string stored;
    std::vector<std::string> hosts;
    std::string minutes;
    std::string subject;
    std::string afterOpen = {};    // empty: the stored bytes
    std::string afterTyping = {};  // "x" typed at the end of the subject; empty: its line in place
};

// gtest finds this overload for the parameter, so failure output names the case instead of
// printing up to two megabytes of stored bytes.
void PrintTo(const BadFileCase& c, std::ostream* os) {
    *os << c.name;
}

// With repeated keys or sections the first value counts (hosts "first" and "b", minutes "10").
// Where the section is missing, opening appends a [KELMAR32] section with TIMER=15. Where TIMER is
// missing inside the section, TIMER=15 is appended at the end of the file.
const BadFileCase kBadFiles[] = {
    {"BinaryBytes",
     LiteralBytes("[KELMAR32]\nCOUNT=2\nKELMAR1=host\n\x01\x02\xff\xfe\x00garbage\nKELMAR2=b\xff"
                  "c\nSUBJECT=s\nTIMER=15\n[BIN]\n\x00\x00\xff=\x80\n"),
     {"host",
      "b\xEF\xBF\xBD"
      "c"},
     "15",
     "s"},
    {"InvalidCp932",
     "[KELMAR32]\nCOUNT=2\nKELMAR1=\x81\x20z\nKELMAR2=\x83\x5C\x83\nSUBJECT=s\nTIMER=15\n"
     "[OTHER]\nK=\x82\x20\n",
     {"\xEF\xBF\xBD z", "ソ\xEF\xBF\xBD"},
     "15",
     "s"},
    // A field shows what it can decode and writes that back: the bytes it
    // could not decode become "?", every other line stays.
    {"InvalidCp932InAField",
     "[KELMAR32]\nTIMER=15\nTO=\x82\x20x\nSUBJECT=s\n[X]\nTO=\x82\n",
     {},
     "15",
     "s",
     "[KELMAR32]\nTIMER=15\nTO=? x\nSUBJECT=s\n[X]\nTO=\x82\n"},
    {"NoSection",
     "TIMER=99\nTO=a@b\nCOUNT=1\nKELMAR1=h\n",
     {},
     "15",
     "",
     "TIMER=99\nTO=a@b\nCOUNT=1\nKELMAR1=h\n[KELMAR32]\nTIMER=15\n",
     "TIMER=99\nTO=a@b\nCOUNT=1\nKELMAR1=h\n[KELMAR32]\nTIMER=15\nSUBJECT=x\n"},
    {"OtherSectionsOnly",
     "[A]\nTIMER=1\n[B]\nSUBJECT=b\n",
     {},
     "15",
     "",
     "[A]\nTIMER=1\n[B]\nSUBJECT=b\n[KELMAR32]\nTIMER=15\n",
     "[A]\nTIMER=1\n[B]\nSUBJECT=b\n[KELMAR32]\nTIMER=15\nSUBJECT=x\n"},
    {"RepeatedKeysAndSections",
     "[KELMAR32]\nCOUNT=2\nKELMAR1=first\nKELMAR1=second\nKELMAR2=b\nTIMER=10\nTIMER=20\n"
     "SUBJECT=s\nSUBJECT=t\n[KELMAR32]\nKELMAR2=other\nTIMER=30\n",
     {"first", "b"},
     "10",
     "s"},
    {"LinesWithoutEquals",
     "[KELMAR32]\njust text\nCOUNT=1\n=novalue\nKELMAR1=h\n  \nSUBJECT=s\n[broken\n",
     {"h"},
     "15",
     "s",
     "[KELMAR32]\njust text\nCOUNT=1\n=novalue\nKELMAR1=h\n  \nSUBJECT=s\n[broken\nTIMER=15\n"},
    {"MegabyteValues",
     "[KELMAR32]\nCOUNT=1\nKELMAR1=" + kMegabyteOfH +
         "\nTIMER=15\nSUBJECT=s\n[OTHER]\nBIG=" + kMegabyteOfB + "\n",
     {std::string(255, 'h')},
     "15",
     "s"},
    {"CountAtTheLargestInt",
     "[KELMAR32]\nCOUNT=2147483647\nKELMAR2147483647=z\nKELMAR1=a\nKELMAR5=e\nTIMER=15\n"
     "SUBJECT=s\n",
     {"a", "e", "z"},
     "15",
     "s"},
    {"CountBeyondInt",
     "[KELMAR32]\nCOUNT=99999999999\nKELMAR1=a\nTIMER=15\nSUBJECT=s\n",
     {"a"},
     "15",
     "s"},
};

// Members are destroyed in reverse order, so dlg goes before boxes and dir, and TearDown destroys
// its window before either.
class MonitorBadFileTest : public testing::TestWithParam<BadFileCase> {
protected:
    void SetUp() override { ResetSettingsPathForTesting(); }
    void TearDown() override { dlg.DestroyForTesting(); }

    std::string Ini() const { return ReadFileBytes(dir.File("KELMAR32.INI")); }

    ScopedTempDir dir;
    MessageBoxRecorder boxes;
    TestMonitorDlg dlg;
};

TEST_P(MonitorBadFileTest, OpensWithWhatLoadsAndTheNextWriteKeepsEverythingElse) {
    const BadFileCase& c = GetParam();
    WriteFileBytes(dir.File("KELMAR32.INI"), c.stored);
    dlg.CreateForTesting();
    ASSERT_NE(dlg.GetWidget(), nullptr);
    EXPECT_EQ(dlg.Hosts(), c.hosts);
    EXPECT_EQ(dlg.m_editMinutes.GetWindowText(), c.minutes);
    EXPECT_EQ(dlg.m_editSubject.GetWindowText(), c.subject);
    EXPECT_TRUE(boxes.boxes.empty());
    // An empty afterOpen stands for "opening wrote nothing", so such cases compare against the
    // stored bytes themselves.
    const std::string afterOpen = c.afterOpen.empty() ? c.stored : c.afterOpen;
    // EXPECT_TRUE on == rather than EXPECT_EQ, so a failure prints only the first 400 bytes
    // instead of a megabyte-sized diff.
    EXPECT_TRUE(Ini() == afterOpen) << "after opening:\n" << Ini().substr(0, 400);
    TypeText(dlg.m_editSubject, "x");
    // By default only the subject line may change. For example, "...\nSUBJECT=s\nTIMER=15\n..."
    // must become "...\nSUBJECT=sx\nTIMER=15\n..." with every other byte in place.
    const std::string afterTyping = c.afterTyping.empty()
                                        ? Replace(afterOpen, "\nSUBJECT=s\n", "\nSUBJECT=sx\n")
                                        : c.afterTyping;
    EXPECT_TRUE(Ini() == afterTyping) << "after typing:\n" << Ini().substr(0, 400);
}

INSTANTIATE_TEST_SUITE_P(Files, MonitorBadFileTest, testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// Permission checks as an unprivileged user also when the tests run as root.
class EffectiveUser {
public:
    // Only a root process switches, to uid 65534. If seteuid fails the process stays root, and the
    // faccessat assertion in the test reports the directory as still writable.
    EffectiveUser() {
        if (geteuid() == 0 && seteuid(65534) == 0) m_switched = true;
    }
    ~EffectiveUser() {
        // Restoring root must not fail silently, or every later test would run under the
        // unprivileged uid.
        if (m_switched && seteuid(0) != 0) std::abort();
    }
    EffectiveUser(const EffectiveUser&) = delete;
    EffectiveUser& operator=(const EffectiveUser&) = delete;

private:
    bool m_switched = false;
};

class MonitorUnwritableTest : public testing::Test {
protected:
    void SetUp() override { ResetSettingsPathForTesting(); }
    void TearDown() override {
        dlg.DestroyForTesting();
        // Gives the directory back the write permission the test took away.
        chmod(dir.Path().c_str(), 0700);
    }

    ScopedTempDir dir;
    MessageBoxRecorder boxes;
    TestMonitorDlg dlg;
};

TEST_F(MonitorUnwritableTest, WritesFailSilentlyAndFieldsKeepTheirText) {
    const std::string stored = "[KELMAR32]\nTIMER=15\nTO=a@b\nCOUNT=1\nKELMAR1=h\n";
    WriteFileBytes(dir.File("KELMAR32.INI"), stored);
    ASSERT_EQ(chmod(dir.File("KELMAR32.INI").c_str(), 0644), 0);
    // At 0555 the directory cannot take new entries. The faccessat call with AT_EACCESS checks
    // this against the effective uid that EffectiveUser has just set.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0555), 0);
    {
        EffectiveUser nobody;
        ASSERT_NE(faccessat(AT_FDCWD, dir.Path().c_str(), W_OK, AT_EACCESS), 0)
            << "the directory is still writable";
        dlg.CreateForTesting();
        ASSERT_NE(dlg.GetWidget(), nullptr);
        EXPECT_EQ(dlg.Hosts(), std::vector<std::string>{"h"});
        EXPECT_EQ(dlg.m_editTo.GetWindowText(), "a@b");
        TypeText(dlg.m_editTo, "c");
        TypeText(dlg.m_editSubject, "subject");
        // Emptying the minutes and moving the focus off the field must leave it empty rather than
        // refilled, even though the write behind it fails.
        ClearByKeys(dlg.m_editMinutes);
        MoveFocusAway(dlg.m_editMinutes, dlg.m_btnPing);
        EXPECT_EQ(dlg.m_editTo.GetWindowText(), "a@bc");
        EXPECT_EQ(dlg.m_editSubject.GetWindowText(), "subject");
        EXPECT_EQ(dlg.m_editMinutes.GetWindowText(), "");
        // Every edit above must have failed to reach disk, leaving the file byte for byte as
        // stored.
        EXPECT_EQ(ReadFileBytes(dir.File("KELMAR32.INI")), stored);
        // Destroyed inside the scope, so anything written on closing is also attempted as the
        // unprivileged user.
        dlg.DestroyForTesting();
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(MonitorUnwritableTest, SettingsPathThatIsADirectoryReadsDefaultsAndWritesNothing) {
    // A directory at the settings path: the default minutes "15" are read, typed text stays in its
    // field, and the path is still a directory afterwards.
    ASSERT_EQ(mkdir(dir.File("KELMAR32.INI").c_str(), 0700), 0);
    dlg.CreateForTesting();
    ASSERT_NE(dlg.GetWidget(), nullptr);
    EXPECT_EQ(dlg.m_editMinutes.GetWindowText(), "15");
    TypeText(dlg.m_editTo, "t");
    EXPECT_EQ(dlg.m_editTo.GetWindowText(), "t");
    struct stat st {};
    ASSERT_EQ(stat(dir.File("KELMAR32.INI").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
