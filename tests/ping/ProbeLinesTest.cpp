// The probe's texts: their formats, and cutting overlong ones to their buffers.
#include <gtest/gtest.h>

#include <string>

#include "ping/ProbeLines.h"
#include "platform/text/Cp932.h"
#include "tests/support/IcmpDatagrams.h"

namespace {

// Counts the text's length in code page 932 bytes, the unit the buffer limits are in; a kana takes
// two bytes there but three in UTF-8, so the UTF-8 size would overstate it.
std::size_t Cp932Bytes(const std::string& utf8) {
    return Utf8ToCp932(utf8).size();
}

// Compares the sizes first so that text.size() - tail.size() cannot wrap around when the tail is
// longer than the text.
bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string Repeat(const std::string& unit, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += unit;
    return s;
}

// Every line ends in a tab, and a negative time is printed as given. The separator is 45 dashes
// plus that tab, hence 46.
TEST(ProbeLinesTest, Formats) {
    const std::uint32_t a = Ipv4("192.0.2.1");
    EXPECT_EQ(AliasLine("gw"), "Alias : gw \t");
    EXPECT_EQ(BannerLine("host.example", a), "host.example [192.0.2.1] : 32 bytes of data \t");
    EXPECT_EQ(ResultLine(a, 10, 128), "192.0.2.1\t32\t10ms\t128\t");
    EXPECT_EQ(ResultLine(a, -5, 0), "192.0.2.1\t32\t-5ms\t0\t");
    EXPECT_EQ(SeparatorLine(), "---------------------------------------------\t");
    EXPECT_EQ(SeparatorLine().size(), 46u);
    EXPECT_EQ(NotFoundText("nosuch"), "\nHost not found: nosuch\n");
    EXPECT_EQ(ErrorLine("TimeOut", 10060), "ERR TimeOut [10060]\t");
    EXPECT_EQ(PingingStatus("h"), "Now Pinging h");
}

// Overlong texts keep their fixed tail and lose the end of their variable part.
TEST(ProbeLinesTest, OverlongTextsAreCutToTheirBuffers) {
    // The longest dotted form, 15 characters, gives the banner its longest fixed tail.
    const std::uint32_t a = Ipv4("255.255.255.255");
    const std::string ascii300 = std::string(300, 'h');
    const std::string kana200 = Repeat("あ", 200);  // two bytes each in code page 932
    // The limit is the buffer size in code page 932 bytes. The lowest int code is written as
    // -2147483647 - 1 because the literal 2147483648 does not fit in an int.
    const struct {
        const char* name;
        std::string text;
        std::size_t limit;
        std::string tail;
    } cases[] = {
        {"banner, 300 characters", BannerLine(ascii300, a), 255,
         " [255.255.255.255] : 32 bytes of data \t"},
        {"banner, Japanese", BannerLine(kana200, a), 255, " : 32 bytes of data \t"},
        {"alias", AliasLine(ascii300), 255, " \t"},
        {"alias, Japanese", AliasLine(kana200), 255, " \t"},
        {"not found", NotFoundText(ascii300), 79, "\n"},
        {"not found, Japanese", NotFoundText(kana200), 79, "\n"},
        {"error", ErrorLine(NotFoundText(ascii300), 11001), 79, " [11001]\t"},
        {"error, Japanese", ErrorLine(NotFoundText(kana200), 11001), 79, " [11001]\t"},
        {"error with a negative code", ErrorLine(ascii300, -2147483647 - 1), 79,
         " [-2147483648]\t"},
    };
    for (const auto& c : cases) {
        EXPECT_LE(Cp932Bytes(c.text), c.limit) << c.name;
        // A cut may stop one byte short of the limit when the next character is a two-byte one
        // that would straddle it.
        EXPECT_GE(Cp932Bytes(c.text), c.limit - 1) << c.name << ": cut no further than needed";
        EXPECT_TRUE(EndsWith(c.text, c.tail)) << c.name;
        // Whole characters only: the text survives a round trip unchanged.
        EXPECT_EQ(Cp932ToUtf8(Utf8ToCp932(c.text)), c.text) << c.name;
    }
}

TEST(ProbeLinesTest, TextsThatFitStayWhole) {
    // " [10.0.0.1] : 32 bytes of data \t" leaves 223 of 255 for the host.
    const std::string host(223, 'x');
    const std::string banner = BannerLine(host, Ipv4("10.0.0.1"));
    EXPECT_EQ(banner, host + " [10.0.0.1] : 32 bytes of data \t");
    EXPECT_EQ(banner.size(), 255u);
    // One character more than fits is cut back off, which gives the same 255-byte banner.
    EXPECT_EQ(BannerLine(host + "y", Ipv4("10.0.0.1")), banner);
    // A 49-character host with a five-digit code reaches 80: one goes.
    const std::string line = ErrorLine(NotFoundText(std::string(49, 'n')), 11001);
    EXPECT_EQ(line.size(), 79u);
    // "ERR " is 4 bytes, the not-found text is 17 + 49 + 1 = 67 and " [11001]\t" is 9, for 80 in
    // all. The byte that goes is the message's closing newline, the end of the variable part.
    EXPECT_EQ(line, "ERR \nHost not found: " + std::string(49, 'n') + " [11001]\t");
}

}  // namespace
