// Reading a received datagram (IPv4 header, then ICMP, RFC 791 / RFC 792; or
// IPv6 header, then ICMPv6, RFC 8200 / RFC 4443) as the answer to one echo
// request.
#pragma once

#include <cstdint>
#include <span>

#include "platform/base/Resolve.h"
#include "platform/base/WinTypes.h"

// What answers a request: an echo reply from the destination carrying the
// request's sequence and, unless the kernel owns it, its identifier.
struct ExpectedReply {
    std::uint32_t source = 0;  // the destination, network byte order
    WORD identifier = 0;
    WORD sequence = 0;
    bool bMatchIdentifier = true;  // false on a datagram socket
};

// The same for an ICMPv6 request. An error message about the request quotes
// it (RFC 4443 2.4 c), so the quote is matched like a reply: the request's
// destination, identifier (unless the kernel owns it) and sequence.
struct ExpectedReply6 {
    IPv6Address destination;
    WORD identifier = 0;
    WORD sequence = 0;
    bool bMatchIdentifier = true;
};

// Why a datagram does or doesn't answer; everything but kAnswer and kError
// is skipped.
enum class ReplyVerdict {
    kAnswer,
    kTooShort,         // shorter than its IPv4 header plus an echo with its timestamp
    kNotIcmp,          // not IPv4, a header length under 20, or another protocol
    kNotEchoReply,     // another ICMP type or code (our own request, an error)
    kOtherSource,      // an echo reply from another host
    kOtherIdentifier,  // another sender's reply
    kOtherSequence,    // a late or early reply of ours
    kError,            // an ICMPv6 error about this very request
};

// The two values read from an answer; the type and code of an error.
struct EchoReply {
    BYTE ttl = 0;         // the IPv4 header's time-to-live, the IPv6 hop limit
    DWORD timestamp = 0;  // the tick count the request carried, echoed
    BYTE errorType = 0;
    BYTE errorCode = 0;
};

// Judges one received datagram; reads nothing past datagram's end and takes
// the header length from the header. Fills reply only for kAnswer.
ReplyVerdict CheckEchoReply(std::span<const BYTE> datagram, std::uint32_t from,
                            const ExpectedReply& expected, EchoReply& reply);

// Judges one datagram of an ICMPv6 socket: the 40-byte IPv6 header that the
// socket layer puts in front, then the ICMPv6 message. An echo reply must come
// from the destination; an error (destination unreachable, packet too big,
// time exceeded, parameter problem) may come from any router on the way.
// Reads nothing past datagram's end. Fills reply for kAnswer (hop limit,
// timestamp) and kError (type, code).
ReplyVerdict CheckEchoReply6(std::span<const BYTE> datagram, const IPv6Address& from,
                             const ExpectedReply6& expected, EchoReply& reply);

// The errno that Linux gives a socket for an ICMPv6 error (its
// icmpv6_err_convert): no route ENETUNREACH; administratively prohibited,
// failed policy and reject route EACCES; port unreachable ECONNREFUSED; packet
// too big EMSGSIZE; parameter problem EPROTO; the other unreachables and time
// exceeded EHOSTUNREACH.
int ErrnoOfIcmp6Error(BYTE type, BYTE code);
