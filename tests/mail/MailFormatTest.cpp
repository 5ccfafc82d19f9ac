/*
 * Checks the pure helpers a mail delivery builds its message from: first-line cutting, the Date
 * and stamp lines, encoded Subject headers, dot-stuffing, address headers, reply-code checks and
 * socket error texts. Several tests are tables of input and expected output run with EXPECT, so
 * every failing row is reported. The fold test instead splits the header with SplitCrLf, decodes
 * each encoded word with the test-side decoder, and compares the joined bytes with the input.
 */
#include "mail/MailFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "QuotedPrintableDecoder.h"
#include "mail/SmtpSocket.h"
#include "platform/text/Cp932.h"
#include "tests/support/LocalTime.h"

namespace {

// Returns the lines without their CRLFs. A trailing piece with no CRLF is left out and counted as
// a failure, so "a\r\nb" gives {"a"} and a failure.
std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "text does not end in CRLF";
    return lines;
}

struct FirstLineCase {
    std::string text;
    std::string firstLine;
};

// A CR, an LF or a zero byte each end the first line, so anything after it, such as a second
// command, is cut off.
TEST(FirstLineOfTest, StopsAtTheFirstCrLfOrZero) {
    const FirstLineCase cases[] = {
        {"a@b.example", "a@b.example"},
        {"a@b\r\nRSET", "a@b"},
        {"a@b\nRSET", "a@b"},
        {"a@b\rRSET", "a@b"},
        {std::string("a@b\0c", 5), "a@b"},
        {"\r\nRSET", ""},
        {"", ""},
    };
    for (const FirstLineCase& c : cases) EXPECT_EQ(FirstLineOf(c.text), c.firstLine) << c.text;
}

struct DateCase {
    std::tm local;
    const char* header;
};

// Offsets are seconds east of UTC: -(3*3600+1800) = -12600 prints as -0330, and 5*3600+45*60 =
// 20700 prints as +0545. The last case's 90000 s is 25 hours and prints as -0000.
TEST(FormatDateHeaderTest, WritesRfc5322DateWithWeekdayAndZone) {
    const DateCase cases[] = {
        {LocalTime(2001, 3, 5, 9, 7, 2, 9L * 3600), "Date: Mon, 05 Mar 2001 09:07:02 +0900\r\n"},
        {LocalTime(2024, 2, 29, 23, 59, 59, -(3 * 3600 + 1800)),
         "Date: Thu, 29 Feb 2024 23:59:59 -0330\r\n"},
        {LocalTime(1999, 12, 31, 0, 0, 0, 0), "Date: Fri, 31 Dec 1999 00:00:00 +0000\r\n"},
        {LocalTime(2000, 1, 1, 12, 30, 0, 5 * 3600 + 45 * 60),
         "Date: Sat, 01 Jan 2000 12:30:00 +0545\r\n"},
        {LocalTime(1970, 1, 1, 0, 0, 0, 0), "Date: Thu, 01 Jan 1970 00:00:00 +0000\r\n"},
        {LocalTime(2001, 3, 5, 9, 7, 2, 90000), "Date: Mon, 05 Mar 2001 09:07:02 -0000\r\n"},
    };
    for (const DateCase& c : cases) EXPECT_EQ(FormatDateHeader(c.local), c.header);
}

// Month 13, day 40 and time fields past their range must still give a line starting "Date: ".
// INT_MAX and INT_MIN fields must neither break the stamp's prefix nor lose the Date line's
// closing CRLF.
TEST(FormatDateHeaderTest, OutOfRangeFieldsGiveALineNotACrash) {
    std::tm odd = LocalTime(2001, 13, 40, 25, 61, 61, 0);
    EXPECT_EQ(FormatDateHeader(odd).rfind("Date: ", 0), 0U);
    odd.tm_year = INT_MAX;
    odd.tm_mon = INT_MIN;
    odd.tm_mday = INT_MAX;
    EXPECT_EQ(FormatStamp(odd).rfind("----- Auto PINGing:", 0), 0U);
    EXPECT_EQ(FormatDateHeader(odd).substr(FormatDateHeader(odd).size() - 2), "\r\n");
}

TEST(FormatStampTest, ZeroPadsEveryField) {
    EXPECT_EQ(FormatStamp(LocalTime(2001, 3, 5, 9, 7, 2, 0)),
              "----- Auto PINGing:2001/03/05 09:07:02 -----\r\n\r\n");
    // The year is zero-padded to four digits, so 987 prints as 0987.
    EXPECT_EQ(FormatStamp(LocalTime(987, 12, 31, 23, 59, 59, 0)),
              "----- Auto PINGing:0987/12/31 23:59:59 -----\r\n\r\n");
}

// A far clock: the year is summed wide, not wrapped in int.
TEST(FormatStampTest, FarYearPrintsInFull) {
    // tm_year counts from 1900, so INT_MAX + 1900 = 2147485547.
    std::tm far = LocalTime(2001, 12, 31, 23, 59, 59, 0);
    far.tm_year = INT_MAX;
    EXPECT_EQ(FormatStamp(far), "----- Auto PINGing:2147485547/12/31 23:59:59 -----\r\n\r\n");
}

// A space, '?', '_' and '=' inside the word all become =xx triplets. An empty subject gives
// "Subject:" with nothing after it.
TEST(FormatSubjectHeaderTest, ShortSubjectsAreOneEncodedWord) {
    EXPECT_EQ(FormatSubjectHeader(Utf8ToCp932("テスト送信")),
              "Subject: =?Shift_JIS?Q?=83e=83X=83g=91=97=90M?=\r\n");
    EXPECT_EQ(FormatSubjectHeader("a b?c_d=e"), "Subject: =?Shift_JIS?Q?a=20b=3fc=5fd=3de?=\r\n");
    EXPECT_EQ(FormatSubjectHeader(""), "Subject:\r\n");
    EXPECT_EQ(FormatSubjectHeader("\x82"), "Subject: =?Shift_JIS?Q?=82?=\r\n");  // lone lead byte
}

// A long subject folds into words of at most 75 characters, each line far
// below 998 bytes, and every word holds whole characters only.
TEST(FormatSubjectHeaderTest, LongSubjectsFoldIntoWholeCharacterWords) {
    // The prefixes of zero, one and three single-byte characters shift the two-byte characters
    // against the 75-character limit, so folds are tried at different byte offsets.
    for (const char* prefix : {"", "a", "ab?"}) {
        std::string subject = prefix;
        for (int i = 0; i < 300; ++i) subject += "監視結果";
        const std::string cp932 = Utf8ToCp932(subject);
        const std::vector<std::string> lines = SplitCrLf(FormatSubjectHeader(cp932));
        ASSERT_GT(lines.size(), 1U);
        std::string decoded;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string lead = i == 0 ? "Subject: " : " ";
            ASSERT_EQ(lines[i].rfind(lead + "=?Shift_JIS?Q?", 0), 0U) << lines[i];
            const std::string word = lines[i].substr(lead.size());
            EXPECT_LE(word.size(), 75U);
            ASSERT_EQ(word.substr(word.size() - 2), "?=");
            // "=?Shift_JIS?Q?" is 14 characters and "?=" is 2, so substr(14, size - 16) is the
            // quoted-printable text between them.
            const std::string bytes = DecodeQuotedPrintable(word.substr(14, word.size() - 16));
            // A character split across two words would decode to the UTF-8 replacement character
            // in this word.
            EXPECT_EQ(Cp932ToUtf8(bytes).find("\xEF\xBF\xBD"), std::string::npos)
                << "a word splits a character: " << word;
            decoded += bytes;
        }
        EXPECT_EQ(decoded, cp932);
    }
}

struct DotStuffCase {
    std::string lines;
    std::string stuffed;
};

// A dot is doubled only at the very start or right after a CRLF. In "a=\r\n.b" a soft line break
// puts the dot at a line start.
TEST(DotStuffTest, DoublesALeadingDotOfEveryCrLfLine) {
    const DotStuffCase cases[] = {
        {"", ""},
        {".", ".."},
        {".hidden", "..hidden"},
        {"a.b", "a.b"},
        {"a=\r\n.b", "a=\r\n..b"},
        {".\r\n.\r\n", "..\r\n..\r\n"},
        {"a\n.b", "a\n.b"},  // a bare LF ends no SMTP line
    };
    for (const DotStuffCase& c : cases) EXPECT_EQ(DotStuff(c.lines), c.stuffed) << c.lines;
}

TEST(FormatAddressHeaderTest, FramesTheAddress) {
    EXPECT_EQ(FormatAddressHeader("From", "monitor@example.jp"), "From: <monitor@example.jp>\r\n");
    EXPECT_EQ(FormatAddressHeader("To", ""), "To: <>\r\n");
}

// "From: <" and ">" take 8 of the 998 bytes, leaving 990 for the address. "a" plus 494 two-byte
// characters is 989 bytes, so the line ends at 997 rather than split a character.
TEST(FormatAddressHeaderTest, OverlongAddressIsCutToTheLineLimitOnACharacterBoundary) {
    std::string address = "a";
    for (int i = 0; i < 600; ++i) address += "監";
    const std::string line = FormatAddressHeader("From", Utf8ToCp932(address));
    ASSERT_EQ(line.substr(line.size() - 3), ">\r\n");
    EXPECT_LE(line.size() - 2, 998U);
    EXPECT_GE(line.size() - 2, 997U);
    EXPECT_EQ(Cp932ToUtf8(line).find("\xEF\xBF\xBD"), std::string::npos);
}

struct ReplyCase {
    std::string reply;
    const char* code;
    bool passes;
};

// Only the first three characters are compared, so "2500" passes, while "25", " 250" and "" fail.
TEST(ReplyHasCodeTest, OnlyTheFirstThreeCharactersCount) {
    const ReplyCase cases[] = {
        {"250 ok\r\n", "250", true},  {"250-more\r\n", "250", true}, {"250", "250", true},
        {"2500", "250", true},        {"25", "250", false},          {"", "250", false},
        {"251 ok\r\n", "250", false}, {" 250", "250", false},        {"220 hi\r\n", "250", false},
        {"354 go\r\n", "354", true},
    };
    for (const ReplyCase& c : cases) EXPECT_EQ(ReplyHasCode(c.reply, c.code), c.passes) << c.reply;
}

// Each listed number needs a text whose part before '(' differs from the text for 0. Every text,
// including the one for an unknown 12345, carries its number in the parenthesised suffix.
TEST(SocketErrorTextTest, NamesEveryErrorWithItsNumber) {
    const std::string generic = CSmtpSocket::SocketErrorText(0);
    ASSERT_NE(generic.find("(エラー番号 0)"), std::string::npos);
    for (int error :
         {10050, 10051, 10053, 10054, 10055, 10057, 10060, 10061, 10065, 11001, 11002}) {
        const std::string text = CSmtpSocket::SocketErrorText(error);
        EXPECT_NE(text.find("(エラー番号 " + std::to_string(error) + ")"), std::string::npos);
        EXPECT_NE(text.substr(0, text.find('(')), generic.substr(0, generic.find('(')))
            << error << " has no text of its own";
    }
    EXPECT_EQ(CSmtpSocket::SocketErrorText(12345),
              "ERROR: ソケットエラーが発生しました(エラー番号 12345)\r\n");
}

}  // namespace
