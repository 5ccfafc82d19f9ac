// The inputs the fuzz targets found failing, kept as rows.
#include <gtest/gtest.h>

#include <string>

#include "mail/MailFormat.h"

namespace {

struct BoundedLineRow {
    const char* prefix;
    std::string text;
    const char* suffix;
};

// A recipient of 1,012 bytes made "RCPT TO:<...>" a 1,023-byte line.
const BoundedLineRow kBoundedLineRows[] = {
    {"RCPT TO:<", "to@" + std::string(1009, '_'), ">"},
    {"MAIL FROM:<", std::string(2000, 'a'), ">"},
    {"HELO ", std::string(998, 'b'), ""},
    {"MAIL FROM:<", std::string(994, 'c') + "\x83\x5C", ">"},  // a double-byte character at the cut
};

TEST(FuzzFindingsTest, CommandLinesWithALongFieldStayWithin998Bytes) {
    for (const auto& row : kBoundedLineRows) {
        const std::string line = FormatBoundedLine(row.prefix, row.text, row.suffix);
        EXPECT_LE(line.size(), 998U + 2U) << row.prefix;
        EXPECT_TRUE(line.starts_with(row.prefix));
        EXPECT_TRUE(line.ends_with(std::string(row.suffix) + "\r\n"));
        EXPECT_NE(line.substr(line.size() - 3 - std::string(row.suffix).size(), 1), "\x83")
            << "cut inside a double-byte character";
    }
}

}  // namespace
