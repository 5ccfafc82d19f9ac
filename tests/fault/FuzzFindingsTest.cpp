// The inputs the fuzz targets found failing, kept as rows.
#include <gtest/gtest.h>

#include <string>

#include "mail/MailFormat.h"

namespace {

struct BoundedLineRow {
    const char* prefix;
    std::string text;
    const char* suffix;
    std::size_t kept;  // bytes of text on the line
};

// The line holds 998 bytes before its CRLF.
const BoundedLineRow kBoundedLineRows[] = {
    // A recipient of 1,012 bytes made "RCPT TO:<...>" a 1,023-byte line.
    {"RCPT TO:<", "to@" + std::string(1009, '_'), ">", 988},
    {"MAIL FROM:<", std::string(2000, 'a'), ">", 986},
    {"HELO ", std::string(998, 'b'), "", 993},
    // A double-byte character on bytes 986 and 987 of the text, the cut
    // between them: the whole character goes.
    {"MAIL FROM:<", std::string(985, 'c') + "\x83\x5C" + "d", ">", 985},
    // The same character ending exactly at the cut stays.
    {"MAIL FROM:<", std::string(984, 'c') + "\x83\x5C" + "d", ">", 986},
};

TEST(FuzzFindingsTest, CommandLinesWithALongFieldStayWithin998Bytes) {
    for (const auto& row : kBoundedLineRows) {
        const std::string line = FormatBoundedLine(row.prefix, row.text, row.suffix);
        EXPECT_EQ(line, row.prefix + row.text.substr(0, row.kept) + row.suffix + "\r\n")
            << row.prefix << " " << row.kept;
        EXPECT_LE(line.size(), 998U + 2U) << row.prefix;
    }
}

}  // namespace
