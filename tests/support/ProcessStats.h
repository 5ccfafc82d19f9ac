// This process's resident size and open descriptors, for the long-run tests
// and the start-up benchmark.
#pragma once

#include <string>

// Resident set size in kB, from /proc/self/status; -1 where unreadable.
long ResidentKb();
// Open descriptors, from /proc/self/fd; -1 where unreadable.
int OpenDescriptors();
// What each open descriptor refers to ("3 -> socket:[81]"), one per line: a
// failed count says what came or went.
std::string OpenDescriptorTargets();
