// The pieces of the extended dialogue that stand alone: the options' ports,
// base64, the EHLO reply's extensions and where a multi-line reply ends.
#include <gtest/gtest.h>

#include <string>

#include "mail/Base64.h"
#include "mail/EhloReply.h"
#include "mail/SmtpOptions.h"
#include "tests/support/SecretTool.h"

namespace {

// Port 0 takes the port that goes with the security: 25 with none, 587 with STARTTLS and 465 with
// TLS. A nonzero port such as 2525 is kept whatever the security. In these cases the dialogue is
// plain only with no security and an empty user, so even a user of "alice" on port 25 makes it not
// plain.
TEST(SmtpOptionsTest, PortAndDialogueFollowTheSecurity) {
    struct Case {
        UINT port;
        SmtpSecurity security;
        const char* user;
        UINT effective;
        bool plain;
    };
    // Each row is port, security, user, expected effective port, expected plain dialogue; the port
    // and user are streamed on failure to tell the rows apart.
    const Case cases[] = {
        {0, SmtpSecurity::None, "", 25, true},       {0, SmtpSecurity::StartTls, "", 587, false},
        {0, SmtpSecurity::Tls, "", 465, false},      {2525, SmtpSecurity::None, "", 2525, true},
        {2525, SmtpSecurity::Tls, "a", 2525, false}, {0, SmtpSecurity::None, "alice", 25, false},
    };
    for (const Case& c : cases) {
        SmtpOptions options;
        options.port = c.port;
        options.security = c.security;
        options.user = c.user;
        EXPECT_EQ(EffectiveSmtpPort(options), c.effective) << c.port << " " << c.user;
        EXPECT_EQ(IsPlainDialogue(options), c.plain) << c.port << " " << c.user;
    }
}

// Every 3 input bytes become 4 characters; a leftover byte gets "==" and two leftover bytes get
// "=", so "f" is "Zg==" and "foobar" is "Zm9vYmFy".
TEST(Base64Test, EncodesTheRfcVectorsAndBinary) {
    // The NUL-bearing entry is built with an explicit length of 9 because a literal would stop at
    // its first NUL; its 9 bytes give 12 characters and no padding.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0alice\0pw", 9), "AGFsaWNlAHB3"},
        {"\xff\xfe\x80", "//6A"},
    };
    for (const auto& [bytes, encoded] : cases) {
        EXPECT_EQ(Base64Encode(bytes), encoded) << encoded;
        // The AUTH line: the same encoding between its prefix and CRLF, in
        // secret memory.
        const SecretString line = Base64Line("AUTH PLAIN ", bytes);
        // The AUTH line must hold exactly the prefix, the same encoding as Base64Encode and CRLF,
        // so the two cases agree even for the empty input.
        EXPECT_EQ(line.view(), "AUTH PLAIN " + encoded + "\r\n");
        // The encoded credentials must sit in memory kept out of core dumps, checked on the line's
        // own buffer.
        EXPECT_TRUE(ExcludedFromCoreDumps(line.data()));
    }
}

// The first line of the reply is the greeting and is skipped. Keywords match without regard to
// case, and both "AUTH PLAIN LOGIN" and "AUTH=LOGIN" count. Mechanisms other than PLAIN and LOGIN
// set nothing, and bare LF line ends are also accepted.
TEST(EhloReplyTest, FindsStartTlsAndAuthMechanisms) {
    struct Case {
        const char* reply;
        bool startTls, plain, login;
    };
    // Each row is a reply and whether STARTTLS, AUTH PLAIN and AUTH LOGIN should be found in it.
    const Case cases[] = {
        {"250 mx.example.jp\r\n", false, false, false},
        {"250-mx.example.jp\r\n250-STARTTLS\r\n250 AUTH PLAIN LOGIN\r\n", true, true, true},
        {"250-mx\r\n250-auth login\r\n250 starttls\r\n", true, false, true},
        {"250-mx\r\n250-AUTH=LOGIN\r\n250 SIZE 10\r\n", false, false, true},
        {"250-mx\r\n250 AUTH CRAM-MD5 XOAUTH2\r\n", false, false, false},
        // Words in the greeting line or inside other keywords do not count.
        {"250-mx STARTTLS AUTH PLAIN\r\n250-XSTARTTLS\r\n250 AUTHX PLAIN\r\n", false, false, false},
        {"250-mx\n250 STARTTLS\n", true, false, false},
    };
    for (const Case& c : cases) {
        const EhloExtensions offered = ParseEhloReply(c.reply);
        EXPECT_EQ(offered.startTls, c.startTls) << c.reply;
        EXPECT_EQ(offered.authPlain, c.plain) << c.reply;
        EXPECT_EQ(offered.authLogin, c.login) << c.reply;
    }
}

// A reply ends after the CRLF of the first line whose code is not followed by a hyphen.
// "250-a\r\n250 b\r\nextra" ends at 7 + 7 = 14, which leaves "extra" unread. Text with no complete
// final line gives npos.
TEST(CompleteReplyEndTest, EndsAfterTheLineWithoutAHyphen) {
    // Even "250\r\n" with no text, and a bare "\r\n", count as final lines, giving 5 and 2.
    const std::pair<std::string, std::size_t> cases[] = {
        {"", std::string::npos},
        {"250 ok", std::string::npos},
        {"250 ok\r\n", 8},
        {"250-a\r\n250-b\r\n", std::string::npos},
        {"250-a\r\n250 b\r\nextra", 14},
        {"250\r\n", 5},
        {"\r\n", 2},
    };
    for (const auto& [bytes, end] : cases) EXPECT_EQ(CompleteReplyEnd(bytes), end) << bytes;
}

}  // namespace
