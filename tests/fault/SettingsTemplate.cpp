/*
 * Builds the exact settings file for a given TIMER value, and recognises a file only if it equals
 * that template byte for byte. A torn, cut or partial file therefore gives nullopt.
 */
#include "tests/fault/SettingsTemplate.h"

#include <cstdlib>

namespace {

constexpr int kHosts = 50;
const std::string kTimerKey = "\r\nTIMER=";

}  // namespace

std::string SettingsWithTimer(long timer) {
    std::string text = "[KELMAR32]\r\nCOUNT=50\r\n";
    for (int i = 1; i <= kHosts; ++i) {
        text += "KELMAR" + std::to_string(i) + "=127.0." + std::to_string(i / 10) + "." +
                std::to_string(i) + "\r\n";
    }
    text += "TO=kanri@example.jp\r\nFROM=kelmar@example.jp\r\nSMTP=127.0.0.1\r\n";
    text += "SUBJECT=report\r\nEMAILSW=1\r\nTIMER=" + std::to_string(timer) + "\r\n";
    text += "[Other]\r\nkept=yes\r\n";
    return text;
}

std::optional<long> TimerOfWholeFile(const std::string& bytes) {
    const std::size_t at = bytes.find(kTimerKey);
    if (at == std::string::npos) return std::nullopt;
    char* end = nullptr;
    const long timer = std::strtol(bytes.c_str() + at + kTimerKey.size(), &end, 10);
    // Rebuilding from the parsed value rejects any difference anywhere. For example, a file cut
    // right after "TIMER=12" parses as 12 but is shorter than SettingsWithTimer(12).
    if (bytes != SettingsWithTimer(timer)) return std::nullopt;
    return timer;
}
