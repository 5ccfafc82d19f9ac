// kelmar32 --version and --help, run as a program: they print and exit 0
// before anything of Qt starts, so they answer where no display is (a Qt start
// there would end the process with an abort); the help follows the messages'
// locale; other arguments leave the start as it was. Also what a start maps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/InfoOption.h"
#include "app/Version.h"
#include "tests/support/ChildWait.h"

namespace {

struct ProgramRun {
    int status = -1;
    std::string out;
};

// Runs the program with args and nothing but env as its environment: no
// DISPLAY, and the X platform, so that a Qt start could not open a window.
ProgramRun RunKelmar(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::vector<std::string> argStore{KELMAR32_PATH};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<std::string> envStore{"QT_QPA_PLATFORM=xcb", "PATH=/usr/bin:/bin"};
    envStore.insert(envStore.end(), env.begin(), env.end());
    const auto pointers = [](std::vector<std::string>& strings) {
        std::vector<char*> list;
        list.reserve(strings.size() + 1);
        for (std::string& s : strings) list.push_back(s.data());
        list.push_back(nullptr);
        return list;
    };
    std::vector<char*> argv = pointers(argStore);
    std::vector<char*> envp = pointers(envStore);

    ProgramRun run;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned == 0) {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0)  // ends when the child closes it
            run.out.append(buffer, static_cast<size_t>(n));
        run.status = WaitForChild(pid, 10000);
        if (run.status == kChildStillRunning) {
            kill(pid, SIGKILL);
            WaitForChild(pid, 10000);
        }
    }
    close(out[0]);
    return run;
}

// The dynamic loader's list of what a start maps, printed without running the
// program: the libraries of mail's TLS, the keyring and the webhooks (with
// what they bring) are opened at their first use, not at every start.
TEST(ProgramStartTest, MapsNoLibraryOfTlsKeyringOrWebhooks) {
    const ProgramRun run = RunKelmar({}, {"LD_TRACE_LOADED_OBJECTS=1"});
    EXPECT_EQ(run.status, 0);
    ASSERT_NE(run.out.find("libQt6Widgets.so"), std::string::npos) << run.out;
    for (const char* soname :
         {"libssl.so", "libcrypto.so", "libsecret-1.so", "libgio-2.0.so", "libcurl.so"})
        EXPECT_EQ(run.out.find(soname), std::string::npos) << soname << " in\n" << run.out;
}

TEST(InfoOptionTest, VersionPrintsNameVersionAndLicenceAndExitsWithoutWindow) {
    const ProgramRun run = RunKelmar({"--version"}, {});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
              std::string("kelmar32 (kelmar) ") + kKelmarVersion);
    EXPECT_NE(run.out.find("License: MIT"), std::string::npos) << run.out;
}

struct HelpCase {
    const char* name;
    std::vector<std::string> env;
    const char* expected;  // a line only that language's help has
};

class HelpTest : public testing::TestWithParam<HelpCase> {};

TEST_P(HelpTest, HelpFollowsTheMessagesLocaleAndExitsWithoutWindow) {
    const HelpCase& c = GetParam();
    const ProgramRun run = RunKelmar({"--help"}, c.env);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find(c.expected), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("--version"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, HelpTest,
    testing::Values(
        HelpCase{"NoLocale", {}, "Usage: kelmar32"},
        HelpCase{"English", {"LANG=en_US.UTF-8"}, "Usage: kelmar32"},
        HelpCase{"Japanese", {"LANG=ja_JP.UTF-8"}, "使い方: kelmar32"},
        HelpCase{"LcAllBeforeLang", {"LANG=ja_JP.UTF-8", "LC_ALL=C"}, "Usage: kelmar32"},
        HelpCase{"LcMessagesBeforeLang", {"LANG=C", "LC_MESSAGES=ja_JP.UTF-8"}, "使い方: kelmar32"},
        HelpCase{"EmptyLcAllIsUnset", {"LC_ALL=", "LANG=ja_JP.UTF-8"}, "使い方: kelmar32"}),
    [](const testing::TestParamInfo<HelpCase>& info) { return info.param.name; });

struct ArgsCase {
    const char* name;
    std::vector<const char*> argv;  // argv[0] first
    int expected;                   // -1: no option, the window starts
    const char* text;               // a line only that option's text has
};

class ArgsTest : public testing::TestWithParam<ArgsCase> {};

TEST_P(ArgsTest, TheFirstOfTheTwoOptionsCountsAndOthersAreIgnored) {
    const ArgsCase& c = GetParam();
    std::ostringstream out;
    const std::optional<int> status =
        RunInfoOption(static_cast<int>(c.argv.size()), c.argv.data(), out);
    EXPECT_EQ(status.value_or(-1), c.expected);
    if (c.expected < 0) {
        EXPECT_EQ(out.str(), "");
    } else {
        EXPECT_NE(out.str().find(c.text), std::string::npos) << out.str();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ArgsTest,
    testing::Values(ArgsCase{"None", {"kelmar32"}, -1, ""}, ArgsCase{"NoArgv0", {}, -1, ""},
                    ArgsCase{"Other", {"kelmar32", "-x", "file"}, -1, ""},
                    ArgsCase{"NotExact", {"kelmar32", "--versions", "-help", "--HELP"}, -1, ""},
                    ArgsCase{"AfterOthers", {"kelmar32", "-x", "--version"}, 0, "License: MIT"},
                    ArgsCase{"HelpFirst", {"kelmar32", "--help", "--version"}, 0, "  --help "},
                    ArgsCase{
                        "VersionFirst", {"kelmar32", "--version", "--help"}, 0, "License: MIT"}),
    [](const testing::TestParamInfo<ArgsCase>& info) { return info.param.name; });

TEST(InfoOptionTest, AnUnwritableOutputIsExitStatusOne) {
    std::ostringstream out;
    out.setstate(std::ios::badbit);
    const char* argv[] = {"kelmar32", "--version"};
    EXPECT_EQ(RunInfoOption(2, argv, out), 1);
}

}  // namespace
