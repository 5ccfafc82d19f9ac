// Reading a received datagram (IPv4 header, then ICMP, RFC 791 / RFC 792) as
// the answer to one echo request.
#pragma once

#include <cstdint>
#include <span>

#include "platform/base/WinTypes.h"

// What answers a request: an echo reply from the destination carrying the
// request's sequence and, unless the kernel owns it, its identifier.
struct ExpectedReply {
    std::uint32_t source = 0;  // the destination, network byte order
    WORD identifier = 0;
    WORD sequence = 0;
    bool bMatchIdentifier = true;  // false on a datagram socket
};

// Why a datagram does or doesn't answer; everything but kAnswer is skipped.
enum class ReplyVerdict {
    kAnswer,
    kTooShort,         // shorter than its IPv4 header plus an echo with its timestamp
    kNotIcmp,          // not IPv4, a header length under 20, or another protocol
    kNotEchoReply,     // another ICMP type or code (our own request, an error)
    kOtherSource,      // an echo reply from another host
    kOtherIdentifier,  // another sender's reply
    kOtherSequence,    // a late or early reply of ours
};

// The two values read from an answer.
struct EchoReply {
    BYTE ttl = 0;         // the IPv4 header's time-to-live
    DWORD timestamp = 0;  // the tick count the request carried, echoed
};

// Judges one received datagram; reads nothing past datagram's end and takes
// the header length from the header. Fills reply only for kAnswer.
ReplyVerdict CheckEchoReply(std::span<const BYTE> datagram, std::uint32_t from,
                            const ExpectedReply& expected, EchoReply& reply);
