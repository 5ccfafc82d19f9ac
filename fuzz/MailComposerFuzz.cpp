// Any text, valid UTF-8 or not, as the sender, recipient, subject and
// results lines of a report mail, written by the same writers in the same
// order as a delivery writes them, and read back from the other end of a
// socket pair. The output holds only CRLF lines of at most 998 bytes; no
// field's CR or LF starts a command or header line of its own; the subject,
// the body and every command but the addresses are 7-bit; only the end of
// the data is a lone ".".
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "fuzz/SocketPair.h"
#include "mail/MailFormat.h"
#include "mail/SmtpSocket.h"

namespace {

constexpr std::size_t kMaxInput = std::size_t{8} * 1024;  // the message then fits the socket buffer
constexpr std::size_t kMaxLine = 998;
constexpr std::size_t kMaxResultLines = 64;
constexpr const char* kTitle = "===== ＫＥＬＭＡＲメールログ =====\r\n\r\n";

struct Report {
    std::string sender, recipient, subject;
    std::vector<std::string> lines;
};

Report ReportFrom(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    Report report;
    report.sender = input.ConsumeRandomLengthString(kMaxInput);
    report.recipient = input.ConsumeRandomLengthString(kMaxInput);
    report.subject = input.ConsumeRandomLengthString(kMaxInput);
    while (input.remaining_bytes() > 0 && report.lines.size() < kMaxResultLines) {
        report.lines.push_back(input.ConsumeRandomLengthString(kMaxInput));
    }
    return report;
}

std::tm FixedTime() {
    std::tm local{};
    local.tm_year = 101;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 9;
    local.tm_min = 7;
    local.tm_sec = 2;
    local.tm_gmtoff = 9L * 3600;
    return local;
}

void Compose(CSmtpSocket& socket, const Report& report) {
    const std::tm now = FixedTime();
    socket.SendHelo(report.sender);
    socket.SendMailFrom(report.sender);
    socket.SendRcptTo(report.recipient);
    socket.SendData();
    socket.SendFromHeader(report.sender);
    socket.SendToHeader(report.recipient);
    socket.SendDateHeader(now);
    socket.SendMimeVersion(1, 0);
    socket.SendXMailer("KELMAR Ver 1.0");
    socket.SendSubject(report.subject);
    socket.SendContentType();
    socket.SendContentTransferEncoding();
    socket.SendString("\r\n");
    // The title is the delivery's own fixed text: SendEncoded makes one
    // unbroken line, so it is never given outside text.
    socket.SendEncoded(kTitle);
    socket.SendString(FormatStamp(now));
    for (const std::string& line : report.lines) socket.SendBodyLine(line);
    socket.SendEndOfData();
    socket.SendQuit();
}

std::string ReadAll(int fd) {
    std::string bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got <= 0) return bytes;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
}

// Splits at CRLF; a CR or LF anywhere else fails the property.
std::vector<std::string_view> CrlfLines(std::string_view wire) {
    std::vector<std::string_view> lines;
    while (!wire.empty()) {
        const std::size_t end = wire.find("\r\n");
        FUZZ_CHECK(end != std::string_view::npos);
        const std::string_view line = wire.substr(0, end);
        FUZZ_CHECK(line.find_first_of("\r\n") == std::string_view::npos);
        FUZZ_CHECK(line.size() <= kMaxLine);
        lines.push_back(line);
        wire.remove_prefix(end + 2);
    }
    return lines;
}

bool Is7Bit(std::string_view line) {
    for (char c : line) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

bool StartsWithAny(std::string_view line, std::initializer_list<std::string_view> prefixes) {
    for (std::string_view prefix : prefixes) {
        if (line.starts_with(prefix)) return true;
    }
    return false;
}

void CheckHeader(const std::vector<std::string_view>& lines, std::size_t& at) {
    int subjects = 0;
    for (; at < lines.size() && !lines[at].empty(); ++at) {
        const std::string_view line = lines[at];
        const bool continuation = line[0] == ' ' || line[0] == '\t';
        FUZZ_CHECK(
            continuation ||
            StartsWithAny(line, {"From: ", "To: ", "Date: ", "MIME-Version: ", "X-Mailer: ",
                                 "Subject:", "Content-Type: ", "Content-Transfer-Encoding: "}));
        if (line.starts_with("Subject:")) ++subjects;
        // The addresses go out as they were given; everything else is 7-bit.
        if (!StartsWithAny(line, {"From: ", "To: "})) FUZZ_CHECK(Is7Bit(line));
    }
    FUZZ_CHECK(subjects == 1);
    FUZZ_CHECK(at < lines.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CSocket::SetWaitLimitForTesting(2000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInput) return 0;
    const Report report = ReportFrom(data, size);
    int ends[2];
    MakeSocketPair(ends, 4 * 1024 * 1024);
    {
        CSmtpSocket socket;
        socket.AttachForTesting(ends[0]);
        Compose(socket, report);
    }
    const std::string wire = ReadAll(ends[1]);
    close(ends[1]);

    const std::vector<std::string_view> lines = CrlfLines(wire);
    FUZZ_CHECK(lines.size() >= 6);
    FUZZ_CHECK(lines[0].starts_with("HELO "));
    FUZZ_CHECK(lines[1].starts_with("MAIL FROM:<") && lines[1].ends_with(">"));
    FUZZ_CHECK(lines[2].starts_with("RCPT TO:<") && lines[2].ends_with(">"));
    FUZZ_CHECK(lines[3] == "DATA");
    std::size_t at = 4;
    CheckHeader(lines, at);
    const std::size_t end = lines.size() - 2;
    FUZZ_CHECK(lines[end] == "." && lines[end + 1] == "QUIT");
    for (++at; at < end; ++at) {
        FUZZ_CHECK(Is7Bit(lines[at]));
        FUZZ_CHECK(lines[at] != ".");
    }
    return 0;
}
