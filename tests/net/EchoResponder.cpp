// The test hosts' responder: answers echo requests to the slow host after
// 50 ms, and to the hostile host with a burst of datagrams that must not
// count as its answer (another identifier, another sequence, a short one, a
// port-unreachable, a reply from another source) before the real reply,
// which carries IPv4 options. Replies are built whole (IP_HDRINCL) and carry
// the mark that lets them past the nftables rule dropping the kernel's own.
//
// Over ICMPv6 the same for the IPv6 hostile host (its error quotes another
// destination), and each IPv6 error host answers every request with its
// ICMPv6 error quoting the request. A raw ICMPv6 socket gives neither the
// request's IPv6 header nor takes one: the destination comes from
// IPV6_PKTINFO, and replies leave from the host's address (IPV6_PKTINFO) with
// their hop limit (IPV6_HOPLIMIT); the kernel computes the checksums.
//
// Usage: echo_responder <lifetime-seconds>; it runs until killed or then.
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ping/EchoPacket.h"
#include "tests/net/TestHosts.h"
#include "tests/support/IcmpDatagrams.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Pending {
    Clock::time_point due;
    std::uint32_t to = 0;
    Bytes datagram;
};

struct Request {
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    Bytes datagram;  // IPv4 header first
    Bytes icmp;
};

const Bytes kNopOptions = {1, 1, 1, 1};

// A received datagram as an echo request, when it is one.
bool ReadRequest(const BYTE* data, std::size_t size, Request& request) {
    if (size < 20) return false;
    const std::size_t headerLength = static_cast<std::size_t>(data[0] & 0x0F) * 4;
    if (headerLength < 20 || size < headerLength + 8) return false;
    if (data[headerLength] != EchoPacket::kEchoRequest) return false;
    request.datagram.assign(data, data + size);
    request.icmp.assign(data + headerLength, data + size);
    std::copy_n(data + 12, 4, reinterpret_cast<BYTE*>(&request.from));
    std::copy_n(data + 16, 4, reinterpret_cast<BYTE*>(&request.to));
    return true;
}

Bytes ReplyFrom(std::uint32_t source, const Request& r, BYTE ttl, const Bytes& icmp,
                const Bytes& options = {}) {
    return IPv4Datagram(source, r.from, ttl, icmp, options);
}

// The hostile host's burst, in the order sent; only the last one answers.
std::vector<Bytes> HostileBurst(const Request& r) {
    const std::uint32_t self = r.to;
    const Bytes reply = EchoReplyTo(r.icmp);
    Bytes otherIdentifier = reply;
    SetIcmpField(otherIdentifier, EchoPacket::kIdentifier,
                 static_cast<WORD>(ReadLeWord(std::span(reply).subspan<4, 2>()) ^ 0xFFFF));
    Bytes otherSequence = reply;
    SetIcmpField(otherSequence, EchoPacket::kSequence,
                 static_cast<WORD>(ReadLeWord(std::span(reply).subspan<6, 2>()) + 1));
    Bytes shortDatagram = ReplyFrom(self, r, 33, reply);
    shortDatagram.resize(20 + 6);
    return {
        ReplyFrom(self, r, 11, otherIdentifier),
        ReplyFrom(self, r, 22, otherSequence),
        shortDatagram,
        ReplyFrom(self, r, 44, PortUnreachableAbout(r.datagram)),
        ReplyFrom(Ipv4(testhosts::kSpoofedSource), r, 55, reply),
        ReplyFrom(self, r, testhosts::kHostileReplyTtl, reply, kNopOptions),
    };
}

void Schedule(const Request& r, std::vector<Pending>& pending) {
    const auto now = Clock::now();
    if (r.to == Ipv4(testhosts::kSlow)) {
        const auto due = now + std::chrono::milliseconds(testhosts::kSlowDelayMs);
        pending.push_back({due, r.from, ReplyFrom(r.to, r, 64, EchoReplyTo(r.icmp))});
        return;
    }
    if (r.to != Ipv4(testhosts::kHostile)) return;
    for (Bytes& datagram : HostileBurst(r)) pending.push_back({now, r.from, std::move(datagram)});
}

void SendDue(int tx, std::vector<Pending>& pending) {
    const auto now = Clock::now();
    for (auto it = pending.begin(); it != pending.end();) {
        if (it->due > now) {
            ++it;
            continue;
        }
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = it->to;
        sendto(tx, it->datagram.data(), it->datagram.size(), 0, reinterpret_cast<sockaddr*>(&to),
               sizeof to);
        it = pending.erase(it);
    }
}

int NextWaitMs(const std::vector<Pending>& pending) {
    int wait = 100;
    const auto now = Clock::now();
    for (const Pending& p : pending) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(p.due - now);
        wait = std::max(0, std::min(wait, static_cast<int>(left.count())));
    }
    return wait;
}

void ReceiveOne(int rx, std::vector<Pending>& pending) {
    BYTE buffer[2048];
    const ssize_t n = recv(rx, buffer, sizeof buffer, MSG_DONTWAIT);
    Request request;
    if (n > 0 && ReadRequest(buffer, static_cast<std::size_t>(n), request)) {
        Schedule(request, pending);
    }
}

struct Request6 {
    IPv6Address from;
    IPv6Address to;
    Bytes icmp;
    Bytes packet;  // as it came, its IPv6 header rebuilt: what an error quotes
};

struct Pending6 {
    IPv6Address source;
    IPv6Address to;
    BYTE hopLimit = 64;
    Bytes icmp;
};

bool SameAddress(const IPv6Address& a, const char* text) {
    return a.bytes == Ipv6(text).bytes;
}

const testhosts::Icmp6ErrorHost* ErrorHostOf(const IPv6Address& address) {
    for (const auto& host : testhosts::kIcmp6ErrorHosts) {
        if (SameAddress(address, host.address)) return &host;
    }
    return nullptr;
}

// The IPv6 hostile host's burst, in the order sent; only the last answers.
std::vector<Pending6> HostileBurst6(const Request6& r) {
    const Bytes reply = EchoReply6To(r.icmp);
    Bytes otherIdentifier = reply;
    SetIcmpField(otherIdentifier, EchoPacket::kIdentifier,
                 static_cast<WORD>(ReadLeWord(std::span(reply).subspan<4, 2>()) ^ 0xFFFF));
    Bytes otherSequence = reply;
    SetIcmpField(otherSequence, EchoPacket::kSequence,
                 static_cast<WORD>(ReadLeWord(std::span(reply).subspan<6, 2>()) + 1));
    const Bytes shortReply(reply.begin(), reply.begin() + 6);
    Bytes otherDestination = r.packet;
    const IPv6Address other = Ipv6(testhosts::kOtherDestination6);
    std::copy(other.bytes.begin(), other.bytes.end(), otherDestination.begin() + 24);
    return {
        {r.to, r.from, 11, otherIdentifier},
        {r.to, r.from, 22, otherSequence},
        {r.to, r.from, 33, shortReply},
        {r.to, r.from, 44, Icmp6ErrorAbout(1, 3, otherDestination)},
        {Ipv6(testhosts::kSpoofedSource6), r.from, 55, reply},
        {r.to, r.from, testhosts::kHostileReplyTtl, reply},
    };
}

std::vector<Pending6> Answer6(const Request6& r) {
    if (SameAddress(r.to, testhosts::kHostile6)) return HostileBurst6(r);
    const testhosts::Icmp6ErrorHost* host = ErrorHostOf(r.to);
    if (host == nullptr) return {};
    const std::uint32_t info = host->type == 2 ? testhosts::kPacketTooBigMtu : 0;
    return {{r.to, r.from, 64, Icmp6ErrorAbout(host->type, host->code, r.packet, info)}};
}

// One echo request from the raw ICMPv6 socket, with its destination and
// hop limit from their control messages.
bool ReadRequest6(int rx6, Request6& request) {
    BYTE buffer[2048];
    sockaddr_in6 from{};
    iovec iov{buffer, sizeof buffer};
    alignas(cmsghdr) char control[256] = {};
    msghdr msg{};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(rx6, &msg, MSG_DONTWAIT);
    if (n < 8 || buffer[0] != EchoPacket::kEchoRequest6) return false;
    int hopLimit = 64;
    bool haveDestination = false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != IPPROTO_IPV6) continue;
        if (c->cmsg_type == IPV6_PKTINFO) {
            in6_pktinfo info{};
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            std::memcpy(request.to.bytes.data(), &info.ipi6_addr, 16);
            haveDestination = true;
        } else if (c->cmsg_type == IPV6_HOPLIMIT) {
            std::memcpy(&hopLimit, CMSG_DATA(c), sizeof hopLimit);
        }
    }
    std::memcpy(request.from.bytes.data(), &from.sin6_addr, 16);
    request.icmp.assign(buffer, buffer + n);
    request.packet =
        IPv6Datagram(request.from, request.to, static_cast<BYTE>(hopLimit), request.icmp);
    return haveDestination;
}

void Send6(int tx6, const Pending6& p) {
    sockaddr_in6 to{};
    to.sin6_family = AF_INET6;
    std::memcpy(&to.sin6_addr, p.to.bytes.data(), 16);
    iovec iov{const_cast<BYTE*>(p.icmp.data()), p.icmp.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in6_pktinfo)) + CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
    msg.msg_name = &to;
    msg.msg_namelen = sizeof to;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = IPPROTO_IPV6;
    c->cmsg_type = IPV6_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in6_pktinfo));
    in6_pktinfo info{};
    std::memcpy(&info.ipi6_addr, p.source.bytes.data(), 16);
    std::memcpy(CMSG_DATA(c), &info, sizeof info);
    c = CMSG_NXTHDR(&msg, c);
    c->cmsg_level = IPPROTO_IPV6;
    c->cmsg_type = IPV6_HOPLIMIT;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    const int hops = p.hopLimit;
    std::memcpy(CMSG_DATA(c), &hops, sizeof hops);
    sendmsg(tx6, &msg, 0);
}

void ReceiveOne6(int rx6, int tx6) {
    Request6 request;
    if (!ReadRequest6(rx6, request)) return;
    for (const Pending6& p : Answer6(request)) Send6(tx6, p);
}

// rx6 sees echo requests only, with their destination and hop limit; tx6
// sees nothing, so nothing piles up in it.
bool SetUpIPv6Sockets(int rx6, int tx6, int mark) {
    const int on = 1;
    icmp6_filter requests{};
    ICMP6_FILTER_SETBLOCKALL(&requests);
    ICMP6_FILTER_SETPASS(ICMP6_ECHO_REQUEST, &requests);
    icmp6_filter none{};
    ICMP6_FILTER_SETBLOCKALL(&none);
    return setsockopt(rx6, IPPROTO_ICMPV6, ICMP6_FILTER, &requests, sizeof requests) == 0 &&
           setsockopt(rx6, IPPROTO_IPV6, IPV6_RECVPKTINFO, &on, sizeof on) == 0 &&
           setsockopt(rx6, IPPROTO_IPV6, IPV6_RECVHOPLIMIT, &on, sizeof on) == 0 &&
           setsockopt(tx6, IPPROTO_ICMPV6, ICMP6_FILTER, &none, sizeof none) == 0 &&
           setsockopt(tx6, SOL_SOCKET, SO_MARK, &mark, sizeof mark) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The lifetime in seconds; anything but a positive number is the default.
    long lifetimeS = 600;
    if (argc > 1) {
        char* end = nullptr;
        const long asked = std::strtol(argv[1], &end, 10);
        if (*end == '\0' && asked > 0 && asked <= 3600) lifetimeS = asked;
    }
    const int rx = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    const int tx = socket(AF_INET, SOCK_RAW, IPPROTO_RAW);  // IP_HDRINCL implied
    const int rx6 = socket(AF_INET6, SOCK_RAW, IPPROTO_ICMPV6);
    const int tx6 = socket(AF_INET6, SOCK_RAW, IPPROTO_ICMPV6);
    const int mark = testhosts::kResponderMark;
    if (rx < 0 || tx < 0 || setsockopt(tx, SOL_SOCKET, SO_MARK, &mark, sizeof mark) != 0 ||
        rx6 < 0 || tx6 < 0 || !SetUpIPv6Sockets(rx6, tx6, mark)) {
        std::perror("echo_responder");
        return 1;
    }
    const auto end = Clock::now() + std::chrono::seconds(lifetimeS);
    std::vector<Pending> pending;
    while (Clock::now() < end) {
        pollfd p[2] = {{rx, POLLIN, 0}, {rx6, POLLIN, 0}};
        if (poll(p, 2, NextWaitMs(pending)) > 0) {
            if (p[0].revents & POLLIN) ReceiveOne(rx, pending);
            if (p[1].revents & POLLIN) ReceiveOne6(rx6, tx6);
        }
        SendDue(tx, pending);
    }
    return 0;
}
