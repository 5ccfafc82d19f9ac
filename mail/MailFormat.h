// Pure formatters for the report message: header lines within RFC 5322's
// 998-byte line limit, the RFC 2047 subject, and SMTP dot-stuffing
// (RFC 5321 section 4.5.2). Inputs and outputs are wire bytes (CP932) unless
// named otherwise.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "platform/text/Utf8.h"  // FirstLineOf, which cuts every one-line field

// "<prefix><text><suffix>\r\n", the text cut on a character boundary so that
// the line stays within 998 bytes: for commands that carry a field.
std::string FormatBoundedLine(std::string_view prefix, std::string_view text,
                              std::string_view suffix);

// "<name>: <address>\r\n", the address cut on a character boundary so that
// the line stays within 998 bytes.
std::string FormatAddressHeader(std::string_view name, std::string_view address);

// "Date: Mon, 05 Mar 2001 09:07:02 +0900\r\n" from a local time and its offset
// from UTC (tm_gmtoff); an offset beyond a day is written as "-0000", unknown.
std::string FormatDateHeader(const std::tm& local);

// "Subject:" and the subject as Shift_JIS "Q" encoded words of at most 75
// characters, each on its own folded line, never splitting a double-byte
// character; an empty subject gives "Subject:\r\n".
std::string FormatSubjectHeader(std::string_view subject);

// "----- Auto PINGing:2001/03/05 09:07:02 -----\r\n\r\n".
std::string FormatStamp(const std::tm& local);

// Doubles a "." that begins a CRLF-delimited line, so that no line of the
// message reads as the end-of-data marker. Lines with none come back as
// they were given, without a copy.
std::string DotStuff(std::string lines);
