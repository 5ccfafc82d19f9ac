// The texts a host probe writes into the results list.
//
// Each text fits the buffer it stands for, counted in code page 932 bytes as
// the settings file and the mail carry it. An overlong text is cut in its
// variable part only, on a character boundary, so that its fixed tail (the
// closing tab of a results line, the error code) survives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/WinTypes.h"

inline constexpr std::size_t kLineLimit = 255;      // a results line
inline constexpr std::size_t kShortTextLimit = 79;  // the not-found text, an error line

// head + variable + tail within limit bytes of code page 932, cutting
// variable as far as needed.
std::string FitText(std::string_view head, std::string_view variable, std::string_view tail,
                    std::size_t limit);

// "Alias : %s \t"
std::string AliasLine(std::string_view alias);
// "%s [%s] : %d bytes of data \t": the host text, the destination, 32.
std::string BannerLine(std::string_view host, std::uint32_t address);
// The same with the destination as text: an IPv6 address where an IPv4
// line has the dotted one.
std::string BannerLine(std::string_view host, std::string_view address);
// "%s\t%d\t%ldms\t%d\t": the answer's source, 32, the round trip, the TTL.
std::string ResultLine(std::uint32_t source, LONG roundTripMs, BYTE ttl);
// The same with the source as text; the TTL column holds the hop limit.
std::string ResultLine(std::string_view source, LONG roundTripMs, BYTE ttl);
// 45 hyphens and a tab.
std::string SeparatorLine();
// "\nHost not found: %s\n"
std::string NotFoundText(std::string_view host);
// "ERR %s [%d]\t"
std::string ErrorLine(std::string_view step, int code);
// "Now Pinging " and the host text, for the status line.
std::string PingingStatus(std::string_view host);
