// The autostart entry: what it starts (the packaged launcher, or this
// program in its settings directory), how paths are written into Exec and
// Path, that desktop-file-validate accepts it, and its file written,
// left alone and removed as the setting asks; the monitor window keeps it
// in step with AUTOSTART at every start.
#include "platform/desktop/Autostart.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "settings/SettingsFile.h"
#include "tests/support/Prerequisite.h"
#include "tests/uisupport/UiTestSupport.h"
#include "tests/uisupport/XvfbDisplay.h"

namespace {

constexpr const char* kValidator = "/usr/bin/desktop-file-validate";

// Each test gets a fresh ScopedTempDir, and XDG_CONFIG_HOME points inside it, so autostart files
// and the launcher's settings directory land under dir/config.
class AutostartTest : public testing::Test {
protected:
    void SetUp() override { setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1); }
    // Unset so that later tests do not see a directory that is about to be deleted.
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

    // The validator's complaints about the text as a file; empty when none.
    std::string Validate(const std::string& text) {
        const std::string path = dir.File("entry.desktop");
        WriteFileBytes(path, text);
        // The validator prints nothing for a valid file, so an empty string means accepted.
        return RunForOutput({kValidator, path});
    }
    // The running program varies by test; the second path is what these tests treat as the
    // packaged program, and the launcher lives in the temporary directory.
    ProgramPaths Paths(const std::string& running) const {
        return {running, "/usr/bin/kelmar32", launcher};
    }

    ScopedTempDir dir;
    // This initializer uses dir, so dir must stay declared before launcher, because members are
    // initialized in declaration order.
    std::string launcher = dir.File("kelmar32-launcher");
};

struct ExecCase {
    const char* name;
    const char* program;
    const char* exec;  // the Exec line as the file holds it
};

class AutostartExecTest : public AutostartTest, public testing::WithParamInterface<ExecCase> {};

TEST_P(AutostartExecTest, ProgramIsQuotedAndEscapedAndTheEntryValidates) {
    const AutostartCommand command{GetParam().program, "/home/op/kelmar"};
    const std::string text = AutostartEntryText(command);
    EXPECT_THAT(text, testing::HasSubstr(std::string("\nExec=") + GetParam().exec + "\n"));
    EXPECT_THAT(text, testing::HasSubstr("\nPath=/home/op/kelmar\n"));
    // The Exec and Path checks run first, so they still count when the validator is missing.
    if (access(kValidator, X_OK) != 0) MISSING_PREREQUISITE("desktop-file-utils is not installed");
    EXPECT_EQ(Validate(text), "");
}

INSTANTIATE_TEST_SUITE_P(
    Programs, AutostartExecTest,
    testing::Values(ExecCase{"Plain", "/usr/local/bin/kelmar32", "/usr/local/bin/kelmar32"},
                    ExecCase{"Blank", "/opt/my apps/kelmar32", "\"/opt/my apps/kelmar32\""},
                    ExecCase{"Reserved", "/opt/a$b\"c`d/kelmar32",
                             "\"/opt/a\\\\$b\\\\\"c\\\\`d/kelmar32\""},
                    ExecCase{"Backslash", "/opt/a\\b/kelmar32", "\"/opt/a\\\\\\\\b/kelmar32\""},
                    ExecCase{"Percent", "/opt/100%/kelmar32", "/opt/100%%/kelmar32"},
                    ExecCase{"Japanese", "/home/運用/kelmar32", "/home/運用/kelmar32"}),
    [](const testing::TestParamInfo<ExecCase>& info) { return info.param.name; });

// A newline, an invalid UTF-8 byte (0xff), a UTF-8 sequence cut short (0xc3 at the end) and an
// empty program each give an empty text rather than a broken entry.
TEST_F(AutostartTest, PathsThatNoEntryCanHoldGiveNone) {
    EXPECT_EQ(AutostartEntryText({"/opt/a\nb/kelmar32", "/d"}), "");
    EXPECT_EQ(AutostartEntryText({"/opt/\xff/kelmar32", "/d"}), "");
    EXPECT_EQ(AutostartEntryText({"/usr/bin/kelmar32", "/home/\xc3"}), "");
    EXPECT_EQ(AutostartEntryText({"", "/d"}), "");
}

TEST_F(AutostartTest, ADirectoryHoldingABackslashOrATabIsEscaped) {
    const std::string text = AutostartEntryText({"/usr/bin/kelmar32", "/srv/odd\\dir\tx"});
    EXPECT_THAT(text, testing::HasSubstr("\nPath=/srv/odd\\\\dir\\tx\n"));
    if (access(kValidator, X_OK) != 0) MISSING_PREREQUISITE("desktop-file-utils is not installed");
    EXPECT_EQ(Validate(text), "");
}

// The launcher only for the packaged program on the launcher's own folder,
// and only when the launcher is there to run.
TEST_F(AutostartTest, TheLauncherStartsThePackagedProgramInItsOwnFolder) {
    WriteFileBytes(launcher, "#!/bin/sh\n");
    // The launcher counts only as an executable file, so it is made runnable first.
    chmod(launcher.c_str(), 0755);
    const std::string own = LauncherSettingsDirectory();
    EXPECT_EQ(own, dir.File("config") + "/kelmar");

    // Running the packaged program with the launcher's own folder starts the launcher with no
    // directory. So the entry has no Path line and takes the plain name kelmar32.desktop.
    const AutostartCommand packaged = AutostartCommandFor(own, Paths("/usr/bin/kelmar32"));
    EXPECT_EQ(packaged.program, launcher);
    EXPECT_EQ(packaged.directory, "");
    EXPECT_EQ(AutostartEntryPath(packaged), dir.File("config") + "/autostart/kelmar32.desktop");
    EXPECT_THAT(AutostartEntryText(packaged), testing::Not(testing::HasSubstr("Path=")));

    // Any other settings directory runs the program itself in that directory. Its file name takes
    // a 16-hex-digit suffix, so that entries for different directories do not overwrite each
    // other.
    const AutostartCommand elsewhere =
        AutostartCommandFor("/srv/kelmar", Paths("/usr/bin/kelmar32"));
    EXPECT_EQ(elsewhere.program, "/usr/bin/kelmar32");
    EXPECT_EQ(elsewhere.directory, "/srv/kelmar");
    EXPECT_THAT(AutostartEntryPath(elsewhere),
                testing::MatchesRegex(".*/config/autostart/kelmar32-[0-9a-f]{16}\\.desktop"));

    const AutostartCommand built = AutostartCommandFor(own, Paths("/home/op/build/kelmar32"));
    EXPECT_EQ(built.program, "/home/op/build/kelmar32");
    EXPECT_EQ(built.directory, own);

    // Once the launcher is gone, the same case falls back to the running program.
    unlink(launcher.c_str());
    EXPECT_EQ(AutostartCommandFor(own, Paths("/usr/bin/kelmar32")).program, "/usr/bin/kelmar32");
}

TEST_F(AutostartTest, SyncWritesLeavesAndRemovesTheEntry) {
    const ProgramPaths paths = Paths("/usr/local/bin/kelmar32");
    const std::string file = AutostartEntryPath(AutostartCommandFor("/srv/kelmar", paths));
    ASSERT_TRUE(SyncAutostartEntry("/srv/kelmar", true, paths));
    // The file holds exactly the text AutostartEntryText gives for the same command.
    EXPECT_EQ(ReadFileBytes(file), AutostartEntryText({"/usr/local/bin/kelmar32", "/srv/kelmar"}));
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    ASSERT_TRUE(SyncAutostartEntry("/srv/kelmar", true, paths));
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);  // not written again

    // Another directory has an entry of its own.
    ASSERT_TRUE(SyncAutostartEntry("/srv/other", true, paths));
    // Removing one directory's entry must leave the other directory's entry in place.
    ASSERT_TRUE(SyncAutostartEntry("/srv/kelmar", false, paths));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(
        std::filesystem::exists(AutostartEntryPath(AutostartCommandFor("/srv/other", paths))));
    EXPECT_TRUE(SyncAutostartEntry("/srv/kelmar", false, paths));  // nothing to remove
}

TEST_F(AutostartTest, AFolderThatCannotBeMadeIsAFailure) {
    // A regular file where the config folder should be means the autostart folder under it cannot
    // be created.
    WriteFileBytes(dir.File("config"), "a file where the folder should be");
    EXPECT_FALSE(SyncAutostartEntry("/srv/kelmar", true, Paths("/usr/local/bin/kelmar32")));
}

// The monitor window at its start: the entry of its settings directory
// there when AUTOSTART is 1, gone when it is not.
TEST_F(AutostartTest, TheWindowKeepsTheEntryInStepAtItsStart) {
    ResetSettingsPathForTesting();
    // RunningProgramPaths is used so that the expected file is the one the window works out for
    // itself, with dir as its settings directory.
    const AutostartCommand command = AutostartCommandFor(dir.Path(), RunningProgramPaths());
    const std::string file = AutostartEntryPath(command);
    WriteFileBytes(dir.File("KELMAR32.INI"), "[KELMAR32]\nAUTOSTART=1\n");
    {
        // The window lives in its own block, so it is created and destroyed before the file is
        // checked.
        TestMonitorDlg dlg;
        dlg.CreateForTesting();
        dlg.DestroyForTesting();
    }
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_THAT(ReadFileBytes(file), testing::HasSubstr("\nPath=" + dir.Path() + "\n"));
    // Here a missing validator skips only this check, not the rest of the test.
    if (access(kValidator, X_OK) == 0) {
        EXPECT_EQ(Validate(ReadFileBytes(file)), "");
    }

    ResetSettingsPathForTesting();
    WriteFileBytes(dir.File("KELMAR32.INI"), "[KELMAR32]\nAUTOSTART=0\n");
    {
        TestMonitorDlg dlg;
        dlg.CreateForTesting();
        dlg.DestroyForTesting();
    }
    EXPECT_FALSE(std::filesystem::exists(file));
    // Reset again at the end, so that later tests do not inherit this test's settings path.
    ResetSettingsPathForTesting();
}

}  // namespace
