// profile_writer <directory>: rewrites KELMAR32.INI in the directory through
// the settings functions, TIMER one higher each time, until killed (or after
// a bounded number of writes). Writes one byte to stdout once it is about to
// start, so that the test kills it while it writes.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings/SettingsFile.h"

namespace {

constexpr int kMaxWrites = 100000;
constexpr auto kMaxLifetime = std::chrono::seconds(30);

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || chdir(argv[1]) != 0) return 2;
    FormSettingsPath();
    long timer = std::strtol(ReadSetting("TIMER", "0").c_str(), nullptr, 10);
    if (write(STDOUT_FILENO, "r", 1) != 1) return 2;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kMaxWrites && std::chrono::steady_clock::now() - start < kMaxLifetime;
         ++i) {
        if (!WriteSetting("TIMER", std::to_string(++timer))) return 1;
    }
    return 0;
}
