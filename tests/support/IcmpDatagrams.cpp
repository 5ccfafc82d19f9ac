/*
 * Builds ICMP and ICMPv6 test packets byte by byte and wraps them in IPv4 or IPv6 headers. The
 * ICMP builders (EchoMessage, EchoReplyTo, PortUnreachableAbout) write their 16-bit fields through
 * SetIcmpField and finish with SetIcmpChecksum, so each result carries a valid ICMP checksum. The
 * ICMPv6 builders leave the checksum field as it is; Icmpv6Checksum computes it from the
 * addresses. Foreign combines these into the stray datagrams a waiting probe may receive.
 */
#include "tests/support/IcmpDatagrams.h"

#include <arpa/inet.h>

#include <algorithm>

#include "ping/EchoPacket.h"
#include "platform/base/Resolve.h"

namespace {
constexpr std::size_t kHeader = 20;
constexpr BYTE kUnreachable = 3;
constexpr BYTE kPortUnreachable = 3;
constexpr std::size_t kQuotedIcmpBytes = 8;
}  // namespace

std::uint32_t Ipv4(const std::string& dotted) {
    std::uint32_t address = 0;
    return ParseDottedIPv4(dotted, address) ? address : 0;
}

Bytes IPv4Datagram(std::uint32_t source, std::uint32_t destination, BYTE ttl,
                   std::span<const BYTE> payload, std::span<const BYTE> options) {
    // Options are rounded up to whole 32-bit words with zero bytes: 3 option bytes take 4, so
    // headerLength is 24 and the version/IHL byte becomes 0x46.
    const std::size_t optionBytes = (options.size() + 3) / 4 * 4;
    const std::size_t headerLength = kHeader + optionBytes;
    Bytes d(headerLength + payload.size(), 0);
    const std::size_t total = d.size();
    d[0] = static_cast<BYTE>(0x40 | (headerLength / 4));
    // The total length goes most significant byte first, covering the header and the payload.
    d[2] = static_cast<BYTE>(total >> 8);
    d[3] = static_cast<BYTE>(total & 0xFF);
    d[8] = ttl;
    d[9] = 1;  // ICMP
    for (int i = 0; i < 4; ++i) {
        // The value's lowest byte goes first. A network-order address held on a little-endian host
        // therefore lands in its wire order.
        d[12 + i] = static_cast<BYTE>(source >> (8 * i));  // network order as stored
        d[16 + i] = static_cast<BYTE>(destination >> (8 * i));
    }
    std::copy(options.begin(), options.end(), d.begin() + kHeader);
    // The header checksum covers only the header. It is summed while bytes 10 and 11 are still
    // zero, and before the payload is copied in.
    WriteLeWord(std::span<BYTE>(d).subspan<10, 2>(),
                Checksum(d.data(), static_cast<int>(headerLength)));
    std::copy(payload.begin(), payload.end(), d.begin() + static_cast<long>(headerLength));
    return d;
}

void SetIcmpChecksum(Bytes& icmp) {
    // A message too short to hold the checksum field is left unchanged.
    if (icmp.size() < 4) return;
    // The old checksum is zeroed first so it is not part of the new sum.
    WriteLeWord(std::span<BYTE>(icmp).subspan<EchoPacket::kChecksum, 2>(), 0);
    WriteLeWord(std::span<BYTE>(icmp).subspan<EchoPacket::kChecksum, 2>(),
                Checksum(icmp.data(), static_cast<int>(icmp.size())));
}

void SetIcmpField(Bytes& icmp, std::size_t offset, WORD value) {
    // An offset whose two bytes do not fit leaves the message untouched, and its checksum is not
    // recomputed.
    if (icmp.size() < offset + 2) return;
    WriteLeWord(std::span<BYTE>(icmp).subspan(offset).first<2>(), value);
    SetIcmpChecksum(icmp);
}

Bytes EchoReplyTo(std::span<const BYTE> request) {
    Bytes icmp(request.begin(), request.end());
    // An empty request gives an empty reply, with no checksum.
    if (icmp.empty()) return icmp;
    // Only the type changes. Identifier, sequence and data stay as in the request, and the
    // checksum is recomputed for the new type.
    icmp[EchoPacket::kType] = EchoPacket::kEchoReply;
    SetIcmpChecksum(icmp);
    return icmp;
}

Bytes PortUnreachableAbout(std::span<const BYTE> requestDatagram) {
    // The IHL nibble counts 32-bit words, so 0x45 gives a 20-byte header.
    const std::size_t headerLength =
        requestDatagram.empty() ? 0 : static_cast<std::size_t>(requestDatagram[0] & 0x0F) * 4;
    // For a 60-byte datagram with a 20-byte header, 28 bytes are quoted and the message is 36
    // bytes long. A request shorter than that is quoted whole.
    const std::size_t quoted = std::min(requestDatagram.size(), headerLength + kQuotedIcmpBytes);
    // Bytes 4 to 7, the unused field, stay zero.
    Bytes icmp(8 + quoted, 0);
    icmp[0] = kUnreachable;
    icmp[1] = kPortUnreachable;
    std::copy_n(requestDatagram.begin(), quoted, icmp.begin() + 8);
    SetIcmpChecksum(icmp);
    return icmp;
}

IPv6Address Ipv6(const std::string& text) {
    IPv6Address address;
    return ParseIPv6(text, address) ? address : IPv6Address{};
}

Bytes IPv6Datagram(const IPv6Address& source, const IPv6Address& destination, BYTE hopLimit,
                   std::span<const BYTE> payload) {
    Bytes d(40 + payload.size(), 0);
    d[0] = 0x60;
    // The payload length excludes the 40-byte fixed header. Only its low 16 bits are written, most
    // significant byte first.
    d[4] = static_cast<BYTE>(payload.size() >> 8);
    d[5] = static_cast<BYTE>(payload.size() & 0xFF);
    d[6] = 58;  // ICMPv6
    d[7] = hopLimit;
    std::copy(source.bytes.begin(), source.bytes.end(), d.begin() + 8);
    std::copy(destination.bytes.begin(), destination.bytes.end(), d.begin() + 24);
    std::copy(payload.begin(), payload.end(), d.begin() + 40);
    return d;
}

Bytes EchoReply6To(std::span<const BYTE> request) {
    Bytes icmp(request.begin(), request.end());
    // The request's checksum is kept. An ICMPv6 checksum depends on the addresses, which this
    // function does not have, so callers use Icmpv6Checksum.
    if (!icmp.empty()) icmp[EchoPacket::kType] = EchoPacket::kEchoReply6;
    return icmp;
}

Bytes Icmp6ErrorAbout(BYTE type, BYTE code, std::span<const BYTE> packet, std::uint32_t info) {
    Bytes icmp(8, 0);
    icmp[0] = type;
    icmp[1] = code;
    // The information field is written most significant byte first. The checksum in bytes 2 and 3
    // stays zero.
    for (int i = 0; i < 4; ++i) icmp[4 + i] = static_cast<BYTE>(info >> (24 - 8 * i));
    icmp.insert(icmp.end(), packet.begin(), packet.end());
    return icmp;
}

WORD Icmpv6Checksum(const IPv6Address& source, const IPv6Address& destination,
                    std::span<const BYTE> message) {
    Bytes summed(source.bytes.begin(), source.bytes.end());
    summed.insert(summed.end(), destination.bytes.begin(), destination.bytes.end());
    const auto length = static_cast<std::uint32_t>(message.size());
    // The pseudo-header is source, destination, a 32-bit message length, three zero bytes and next
    // header 58, then the message itself: 40 bytes plus the message.
    for (int i = 0; i < 4; ++i) summed.push_back(static_cast<BYTE>(length >> (24 - 8 * i)));
    summed.insert(summed.end(), {0, 0, 0, 58});
    summed.insert(summed.end(), message.begin(), message.end());
    return Checksum(summed.data(), static_cast<int>(summed.size()));
}

Bytes EchoMessage(BYTE type, WORD identifier, WORD sequence) {
    // Every data byte is 0x45. The checksum bytes are overwritten when SetIcmpField recomputes the
    // checksum.
    Bytes icmp(8 + 32, 0x45);
    icmp[0] = type;
    icmp[1] = 0;
    // Identifier and sequence are stored least significant byte first, and each write recomputes
    // the checksum.
    SetIcmpField(icmp, EchoPacket::kIdentifier, identifier);
    SetIcmpField(icmp, EchoPacket::kSequence, sequence);
    return icmp;
}

ForeignDatagram Foreign(int i, std::uint32_t host, std::uint32_t local, std::uint32_t others,
                        std::size_t shortest) {
    // The host part cycles from 2 to 201: i = 5 gives 7, i = 199 gives 201, and i = 200 gives 2
    // again.
    const std::uint32_t other = others | htonl(static_cast<std::uint32_t>(2 + i % 200));
    // Identifiers run from 0x7000 up to 0xFFFF and then wrap back to 0x7000.
    const auto id = static_cast<WORD>(0x7000 + i % 0x9000);
    switch (i % kForeignKinds) {
        case 0:  // another host's echo reply carrying our sequence numbers
            return {IPv4Datagram(other, local, 64, EchoMessage(0, id, static_cast<WORD>(i % 4))),
                    other, local};
        case 1:  // the host's reply to another sender
            return {IPv4Datagram(host, local, 64, EchoMessage(0, id, 1)), host, local};
        case 2:  // a late reply: a sequence we never sent
            // Identifier 0 with sequence 100 + i, truncated to 16 bits.
            return {IPv4Datagram(host, local, 64, EchoMessage(0, 0, static_cast<WORD>(100 + i))),
                    host, local};
        case 3:  // an echo request, as a raw socket sees its neighbours'
            return {IPv4Datagram(other, host, 64, EchoMessage(8, id, 0)), other, host};
        case 4: {  // an error about someone's datagram
            // The quoted request goes from local to the other host, and the error comes back from
            // that host.
            const Bytes about = IPv4Datagram(local, other, 64, EchoMessage(8, id, 0));
            return {IPv4Datagram(other, local, 64, PortUnreachableAbout(about)), other, local};
        }
        case 5: {  // cut short
            Bytes cut = IPv4Datagram(host, local, 64, EchoMessage(0, 0, 0));
            // The datagram is 60 bytes. With shortest 0, span is 28 and the lengths run from 0 to
            // 27. With shortest 28 or more, span is 1 and the length is exactly shortest. A
            // shortest above 60 pads the datagram with zero bytes instead.
            const std::size_t span = kHeader + 8 > shortest ? kHeader + 8 - shortest : 1;
            cut.resize(shortest + static_cast<std::size_t>(i) % span);
            return {cut, host, local};
        }
        default: {  // not ICMP
            Bytes udp = IPv4Datagram(host, local, 64, EchoMessage(0, 0, 0));
            // The protocol byte becomes UDP; the rest of the datagram is left unchanged.
            udp[9] = 17;
            return {udp, host, local};
        }
    }
}
