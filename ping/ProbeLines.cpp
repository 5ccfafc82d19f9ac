/*
 * Builds the texts a host probe writes to its results list. Each text with a byte limit goes
 * through FitText. FitText keeps the head and tail whole and shortens only the variable part,
 * counting in code page 932 bytes. Result, separator and status lines are joined without any
 * limit.
 */
#include "ping/ProbeLines.h"

#include "ping/EchoPacket.h"
#include "platform/base/Resolve.h"
#include "platform/text/Cp932.h"
#include "platform/text/Utf8.h"

namespace {

// ASCII text has the same length in both encodings, so the conversion is needed only when other
// characters occur.
std::size_t Cp932Length(std::string_view utf8) {
    return IsAscii(utf8) ? utf8.size() : Utf8ToCp932(utf8).size();
}

// The constant 32 of banner and result lines: the data pattern's length, not
// a count of bytes sent or received.
std::string DataSizeText() {
    return std::to_string(EchoPacket::kDataSize);
}

}  // namespace

std::string FitText(std::string_view head, std::string_view variable, std::string_view tail,
                    std::size_t limit) {
    std::string text;
    // No character is longer in code page 932 than in UTF-8.
    if (head.size() + variable.size() + tail.size() <= limit) {
        text.append(head).append(variable).append(tail);
        return text;
    }
    // room is what head and tail leave for the variable part, and 0 when they alone reach or pass
    // the limit.
    const std::size_t fixed = Cp932Length(head) + Cp932Length(tail);
    const std::size_t room = fixed < limit ? limit - fixed : 0;
    text.append(head).append(CutToCp932Bytes(variable, room)).append(tail);
    // When head and tail alone exceed the limit, the whole joined text is cut to the limit
    // instead, so the tail can be shortened as well.
    if (fixed > limit) return CutToCp932Bytes(text, limit);
    return text;
}

std::string AliasLine(std::string_view alias) {
    return FitText("Alias : ", alias, " \t", kLineLimit);
}

std::string BannerLine(std::string_view host, std::uint32_t address) {
    return BannerLine(host, FormatDottedIPv4(address));
}

std::string BannerLine(std::string_view host, std::string_view address) {
    const std::string tail =
        " [" + std::string(address) + "] : " + DataSizeText() + " bytes of data \t";
    // The head is empty, so only the host text gives way to keep the address and tab.
    return FitText("", host, tail, kLineLimit);
}

std::string ResultLine(std::uint32_t source, LONG roundTripMs, BYTE ttl) {
    return ResultLine(FormatDottedIPv4(source), roundTripMs, ttl);
}

std::string ResultLine(std::string_view source, LONG roundTripMs, BYTE ttl) {
    return std::string(source) + "\t" + DataSizeText() + "\t" + std::to_string(roundTripMs) +
           "ms\t" + std::to_string(ttl) + "\t";
}

std::string SeparatorLine() {
    return std::string(45, '-') + "\t";
}

std::string NotFoundText(std::string_view host) {
    // Both line feeds count against the 79 bytes, so only the host text is shortened.
    return FitText("\nHost not found: ", host, "\n", kShortTextLimit);
}

std::string ErrorLine(std::string_view step, int code) {
    // The error code sits in the tail, so an overlong step name is cut while the code survives.
    return FitText("ERR ", step, " [" + std::to_string(code) + "]\t", kShortTextLimit);
}

std::string PingingStatus(std::string_view host) {
    return "Now Pinging " + std::string(host);
}
