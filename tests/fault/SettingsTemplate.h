// The settings file the fault tests write and check: a full KELMAR32 section
// (50 hosts, the mail fields) whose TIMER counts the writes.
#pragma once

#include <optional>
#include <string>

// The whole file with TIMER=timer, byte for byte as the profile functions
// leave it after writing that value.
std::string SettingsWithTimer(long timer);

// The TIMER of a file that is exactly SettingsWithTimer of some value;
// nullopt for anything else (empty, torn, a key missing).
std::optional<long> TimerOfWholeFile(const std::string& bytes);
