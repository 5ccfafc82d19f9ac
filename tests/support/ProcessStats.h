// This process's resident size and open descriptors, for the long-run tests
// and the start-up benchmark.
#pragma once

// Resident set size in kB, from /proc/self/status; -1 where unreadable.
long ResidentKb();
// Open descriptors, from /proc/self/fd; -1 where unreadable.
int OpenDescriptors();
