// IPv6 address texts: every RFC 4291 form parses (with an optional zone),
// nothing else does; the text shown follows RFC 5952; an address text
// resolves to itself without a look-up, ::ffff:a.b.c.d to IPv4 a.b.c.d.
#include <net/if.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/base/Resolve.h"
#include "platform/base/WinsockError.h"

namespace {

using namespace std::string_literals;

// Every network namespace has its loopback interface.
const std::uint32_t kLoIndex = if_nametoindex("lo");

// One row: name labels failures, text is parsed as given, and scopeId is the zone the parse must
// store, left at 0 for rows without a zone.
struct ParseCase {
    const char* name;
    std::string text;
    const char* shown;  // nullptr: not an address
    std::uint32_t scopeId = 0;
};

// In the "zero byte inside" row the s suffix makes a std::string that keeps the NUL and the bytes
// after it; as a plain char pointer the text would stop at the NUL, be just "::1" and parse. "a
// single zero field at the front" and "compressed at the end" show that a run of only one zero
// field is written as 0, never as ::. 4294967296 is 2^32, one past the largest value a 32-bit zone
// holds.
const ParseCase kParseCases[] = {
    {"loopback", "::1", "::1"},
    {"unspecified", "::", "::"},
    {"full form", "2001:0db8:0000:0000:0000:0000:0000:0001", "2001:db8::1"},
    {"upper case", "2001:DB8::ABCD", "2001:db8::abcd"},
    {"leading zeros", "2001:db8:00:000:0:0:0:0001", "2001:db8::1"},
    {"a single zero field at the front", "::2:3:4:5:6:7:8", "0:2:3:4:5:6:7:8"},
    {"compressed at the front", "::3:4:5:6:7:8", "::3:4:5:6:7:8"},
    {"compressed at the end", "1:2:3:4:5:6:7::", "1:2:3:4:5:6:7:0"},
    {"dotted tail", "64:ff9b::192.0.2.33", "64:ff9b::c000:221"},
    {"IPv4-mapped", "::ffff:192.0.2.1", "::ffff:192.0.2.1"},
    {"IPv4-mapped in hexadecimal", "::ffff:c000:201", "::ffff:192.0.2.1"},
    {"numeric zone", "fe80::1%7", "fe80::1%7", 7},
    {"interface zone", "fe80::1%lo", "fe80::1%lo", kLoIndex},
    {"empty", "", nullptr},
    {"one colon", ":", nullptr},
    {"three colons", ":::", nullptr},
    {"two double colons", "1::2::3", nullptr},
    {"nine fields", "1:2:3:4:5:6:7:8:9", nullptr},
    {"five digits in a field", "12345::1", nullptr},
    {"not hexadecimal", "2001:db8::g", nullptr},
    {"brackets", "[::1]", nullptr},
    {"blank before", " ::1", nullptr},
    {"blank after", "::1 ", nullptr},
    {"zero byte inside", "::1\0junk"s, nullptr},
    {"short dotted tail", "::ffff:1.2.3", nullptr},
    {"dotted IPv4 alone", "192.0.2.1", nullptr},
    {"empty zone", "fe80::1%", nullptr},
    {"unknown interface", "fe80::1%nosuchif0", nullptr},
    {"zone beyond 32 bits", "fe80::1%4294967296", nullptr},
    {"two zones", "fe80::1%lo%lo", nullptr},
    {"host name", "www.example.jp", nullptr},
};

TEST(AddressTextTest, ParsesEveryRfc4291FormAndNothingElse) {
    for (const ParseCase& c : kParseCases) {
        IPv6Address address;
        const bool parsed = ParseIPv6(c.text, address);
        EXPECT_EQ(parsed, c.shown != nullptr) << c.name;
        // Both conditions are needed: after an unexpected failure there is no address to format,
        // and after an unexpected success shown is null and cannot be compared as a string.
        if (!parsed || c.shown == nullptr) continue;
        EXPECT_EQ(FormatIPv6(address), c.shown) << c.name;
        // Rows without a zone check here that the parse leaves scopeId at 0.
        EXPECT_EQ(address.scopeId, c.scopeId) << c.name;
    }
}

// RFC 5952 section 4, one rule a row, and section 5 for the mapped form.
TEST(AddressTextTest, ShowsTheRfc5952Form) {
    // rule names the RFC 5952 section the row checks, so a failure points at the rule broken.
    const struct {
        const char* rule;
        const char* text;
        const char* shown;
    } cases[] = {
        {"4.1 no leading zeros", "2001:0db8:0001:0000:0000:0ab9:C0A8:0102",
         "2001:db8:1::ab9:c0a8:102"},
        {"4.2.1 the longest run is compressed", "2001:db8:0:0:0:1:0:0", "2001:db8::1:0:0"},
        {"4.2.2 a single zero field stays", "2001:db8:0:1:1:1:1:1", "2001:db8:0:1:1:1:1:1"},
        {"4.2.3 the first of equal runs", "2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},
        {"4.2.3 runs at both ends", "0:0:1:2:3:4:0:0", "::1:2:3:4:0:0"},
        {"4.3 lower case", "FE80::ABCD:EF01", "fe80::abcd:ef01"},
        {"5 IPv4-mapped keeps its dotted tail", "::ffff:10.1.2.3", "::ffff:10.1.2.3"},
        {"IPv4-compatible is plain hexadecimal", "::192.0.2.1", "::c000:201"},
        {"a last field alone", "::2", "::2"},
        {"all zero", "0:0:0:0:0:0:0:0", "::"},
    };
    for (const auto& c : cases) {
        IPv6Address address;
        // ASSERT rather than EXPECT: a text that fails to parse leaves nothing to format, so the
        // test stops there.
        ASSERT_TRUE(ParseIPv6(c.text, address)) << c.rule;
        EXPECT_EQ(FormatIPv6(address), c.shown) << c.rule;
    }
}

// One address object takes both parses, so the second parse must replace the zone of the first.
// 4000000000 fits in 32 bits, unlike the 2^32 row above, so it parses; the test expects it kept as
// digits, while the loopback index is shown by its name.
TEST(AddressTextTest, ZoneShowsAsItsInterfaceOrItsNumber) {
    IPv6Address address;
    ASSERT_TRUE(ParseIPv6("fe80::1%" + std::to_string(kLoIndex), address));
    EXPECT_EQ(FormatIPv6(address), "fe80::1%lo");
    ASSERT_TRUE(ParseIPv6("fe80::1%4000000000", address));
    EXPECT_EQ(FormatIPv6(address), "fe80::1%4000000000");
}

// Only the exact prefix of 80 zero bits followed by ffff counts. The rows differ from it by the
// field value (fffe), by a missing ffff, by a nonzero first field, and by ffff one field earlier.
TEST(AddressTextTest, OnlyFfffPrefixIsMappedIPv4) {
    const struct {
        const char* text;
        bool mapped;
    } cases[] = {
        {"::ffff:192.0.2.1", true},   {"::fffe:192.0.2.1", false},   {"::192.0.2.1", false},
        {"1::ffff:192.0.2.1", false}, {"::ffff:0:192.0.2.1", false},
    };
    for (const auto& c : cases) {
        IPv6Address address;
        ASSERT_TRUE(ParseIPv6(c.text, address)) << c.text;
        // Filled only when the address is mapped, so it is read only in that case.
        std::uint32_t ipv4 = 0;
        EXPECT_EQ(IsMappedIPv4(address, ipv4), c.mapped) << c.text;
        if (c.mapped) {
            EXPECT_EQ(FormatDottedIPv4(ipv4), "192.0.2.1");
        }
    }
}

// Address texts never reach a resolver: these resolve, or fail, at once.
TEST(AddressTextTest, AddressTextsResolveToThemselves) {
    // One entry takes all three calls, so each call must replace what the one before stored. After
    // the third call addresses6 must be empty even though the first two filled it.
    HostEntry entry;
    ASSERT_TRUE(ResolveHost("2001:DB8::1", entry));
    // addresses holds IPv4 results and addresses6 holds IPv6 results; an IPv6 text fills only the
    // second.
    EXPECT_TRUE(entry.addresses.empty());
    ASSERT_EQ(entry.addresses6.size(), 1U);
    EXPECT_EQ(FormatIPv6(entry.addresses6[0]), "2001:db8::1");
    EXPECT_TRUE(entry.aliases.empty());

    ASSERT_TRUE(ResolveHost("fe80::1%lo", entry));
    ASSERT_EQ(entry.addresses6.size(), 1U);
    EXPECT_EQ(entry.addresses6[0].scopeId, kLoIndex);

    // The mapped form goes to the IPv4 list, not the IPv6 list.
    ASSERT_TRUE(ResolveHost("::ffff:192.0.2.1", entry));
    EXPECT_TRUE(entry.addresses6.empty());
    ASSERT_EQ(entry.addresses.size(), 1U);
    EXPECT_EQ(FormatDottedIPv4(entry.addresses[0]), "192.0.2.1");
}

TEST(AddressTextTest, MalformedAddressTextIsNotFound) {
    for (const std::string text : {"1::2::3", "fe80::1%nosuchif0", "[::1]", "::1 ", ":"}) {
        // The error is reset before each text, so the WSAHOST_NOT_FOUND checked below comes from
        // this call and not from an earlier one.
        WSASetLastError(0);
        HostEntry entry;
        EXPECT_FALSE(ResolveHost(text, entry)) << text;
        EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND) << text;
    }
}

}  // namespace
