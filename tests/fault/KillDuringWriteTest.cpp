// A real process rewriting KELMAR32.INI, killed with SIGKILL at a random
// moment of its writes, again and again: each time the file is whole, either
// the content before some write or after it, never empty, torn or short of a
// key; and the temporary file a killed writer may leave is gone once the next
// one starts. KELMAR_FAULT_SEED repeats a run; the seed is printed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/text/ProfileFile.h"
#include "tests/fault/FaultTestSupport.h"
#include "tests/fault/SettingsTemplate.h"

namespace {

constexpr int kKills = 200;
constexpr int kMaxDelayUs = 20000;  // long enough that some writes land, even under the sanitizers

// Starts the writer on dir and returns its pid once it is about to write.
pid_t StartWriter(const std::string& dir) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(ready[1], STDOUT_FILENO);
        close(ready[0]);
        close(ready[1]);
        execl(KELMAR_PROFILE_WRITER, KELMAR_PROFILE_WRITER, dir.c_str(), nullptr);
        _exit(127);
    }
    close(ready[1]);
    char byte = 0;
    const bool started = pid > 0 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    if (!started && pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

// The files beside KELMAR32.INI.
std::vector<std::string> Others(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().filename() != "KELMAR32.INI") names.push_back(entry.path().filename());
    }
    return names;
}

unsigned SeedForThisRun() {
    if (const char* text = std::getenv("KELMAR_FAULT_SEED"))
        return static_cast<unsigned>(std::strtoul(text, nullptr, 10));
    return std::random_device{}();
}

TEST(KillDuringWriteTest, SettingsFileIsAlwaysTheOldOrTheNewContent) {
    const unsigned seed = SeedForThisRun();
    std::cout << "KELMAR_FAULT_SEED=" << seed << std::endl;
    RecordProperty("seed", std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayUs(0, kMaxDelayUs);

    TempDir dir;
    const std::string path = dir.path + "/KELMAR32.INI";
    WriteWholeFile(path, SettingsWithTimer(0));
    long last = 0;
    for (int round = 0; round < kKills; ++round) {
        const pid_t writer = StartWriter(dir.path);
        ASSERT_GT(writer, 0) << "round " << round;
        usleep(static_cast<useconds_t>(delayUs(random)));
        kill(writer, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended before the kill, round " << round;

        const auto timer = TimerOfWholeFile(ReadWholeFile(path));
        ASSERT_TRUE(timer.has_value()) << "torn file after round " << round << ", seed " << seed;
        ASSERT_GE(*timer, last) << "a write was lost, round " << round;
        last = *timer;
        // At most the temporary file of the writer just killed: each writer
        // removes its dead forerunners' as it starts.
        ASSERT_LE(Others(dir.path).size(), 1U) << "round " << round;
    }
    RemoveDeadWritersTemporaries(path);
    EXPECT_TRUE(Others(dir.path).empty());
    std::cout << "writes that completed over " << kKills << " kills: " << last << std::endl;
    EXPECT_GT(last, 0);
}

}  // namespace
