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

// IPv6 test hosts: ::1 and addresses of fd00:6b6d::/64 on the namespace's
// loopback (testhosts.sh ipv6_hosts).
inline constexpr const char* kLoopback6 = "::1";             // the kernel answers, hop limit 64
inline constexpr const char* kAnswering6 = "fd00:6b6d::1";   // the kernel answers, hop limit 64
inline constexpr const char* kSilent6 = "fd00:6b6d::2";      // echo replies dropped
inline constexpr const char* kHopLimit128 = "fd00:6b6d::3";  // replies leave with hop limit 128
inline constexpr const char* kProhibited6 =
    "fd00:6b6d::4";                                       // rejected: administratively prohibited
inline constexpr const char* kHostile6 = "fd00:6b6d::5";  // hostile datagrams, then the answer
inline constexpr const char* kWire6 = "fd00:6b6d::7";     // answers; probed by the wire test alone
inline constexpr const char* kSpoofedSource6 = "fd00:6b6d::99";     // a hostile reply's source
inline constexpr const char* kOtherDestination6 = "fd00:6b6d::98";  // what a hostile error quotes

// Hosts whose every echo request the responder answers with an ICMPv6
// error; wsa: the number of the error line that ends the echo.
struct Icmp6ErrorHost {
    const char* address;
    unsigned char type;
    unsigned char code;
    int wsa;
};
inline constexpr Icmp6ErrorHost kIcmp6ErrorHosts[] = {
    {"fd00:6b6d::10", 1, 0, 10051},  // no route to destination
    {"fd00:6b6d::13", 1, 3, 10065},  // address unreachable
    {"fd00:6b6d::14", 1, 4, 10061},  // port unreachable
    {"fd00:6b6d::20", 2, 0, 10040},  // packet too big
    {"fd00:6b6d::30", 3, 0, 10065},  // hop limit exceeded in transit
    {"fd00:6b6d::40", 4, 0, 10071},  // parameter problem
};
inline constexpr unsigned kPacketTooBigMtu = 1280;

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
