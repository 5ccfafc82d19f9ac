// Tests whose prerequisite may be missing where they run (root, the test
// hosts' network namespace, a tmpfs mount, a keyring, an X server, a program
// of another package): they skip with the reason, except under CI=true,
// where the test command has set every prerequisite up and a missing one is
// a failure with the same reason, so that a run can't pass by skipping.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace kelmar_test {

// True under CI=true: every prerequisite must be there.
inline bool PrerequisitesRequired() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string_view(ci) == "true";
}

}  // namespace kelmar_test

// Ends the test (or its SetUp): skipped, or failed under CI=true. reason is
// streamed as into GTEST_SKIP(), e.g. MISSING_PREREQUISITE("no " << tool).
#define MISSING_PREREQUISITE(reason)                             \
    do {                                                         \
        if (::kelmar_test::PrerequisitesRequired()) {            \
            GTEST_FAIL() << "missing under CI=true: " << reason; \
        }                                                        \
        GTEST_SKIP() << reason;                                  \
    } while (0)
