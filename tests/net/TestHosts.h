// The test hosts on the loopback of the test network namespace
// (testhosts.sh, README.md), and the check that a test runs among them.
#pragma once

#include <cstdlib>
#include <string_view>

#include "tests/support/Prerequisite.h"

namespace testhosts {

inline constexpr const char* kAnswering = "127.0.0.1";       // the kernel answers, TTL 64
inline constexpr const char* kSilent = "127.1.1.2";          // echo replies dropped
inline constexpr const char* kSlow = "127.1.1.3";            // the responder answers after 50 ms
inline constexpr const char* kHostile = "127.1.1.4";         // hostile datagrams, then the answer
inline constexpr const char* kTtl128 = "127.1.1.5";          // replies leave with TTL 128
inline constexpr const char* kSpoofedSource = "127.1.1.99";  // a hostile reply's source

inline constexpr int kSlowDelayMs = 50;
inline constexpr int kHostileReplyTtl = 99;  // the real answer of the hostile host

// 127.1.5.0/24 is silent except these: a sweep from 127.1.5.240 finds three.
inline constexpr const char* kRangeAnswering[] = {"127.1.5.241", "127.1.5.245", "127.1.5.250"};

// The mark the responder's replies carry; nftables drops the kernel's own
// echo replies for the responder's addresses, which have none.
inline constexpr int kResponderMark = 0x6b6d;

// Set by innetns.sh when the test runs inside the namespace.
inline bool Available() {
    const char* value = std::getenv("KELMAR_TEST_HOSTS");
    return value != nullptr && std::string_view(value) == "1";
}

// "root" or "nobody": who the test runs as inside the namespace.
inline std::string_view User() {
    const char* value = std::getenv("KELMAR_TEST_USER");
    return value != nullptr ? value : "";
}

}  // namespace testhosts

// First statement of a test that needs the test hosts.
#define SKIP_WITHOUT_TEST_HOSTS()                                           \
    do {                                                                    \
        if (!testhosts::Available()) {                                      \
            MISSING_PREREQUISITE(                                           \
                "the test hosts need root: they live in a network "         \
                "namespace that only root can make (tests/net/README.md)"); \
        }                                                                   \
    } while (0)
