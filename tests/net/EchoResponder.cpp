// The test hosts' responder: answers echo requests to the slow host after
// 50 ms, and to the hostile host with a burst of datagrams that must not
// count as its answer (another identifier, another sequence, a short one, a
// port-unreachable, a reply from another source) before the real reply,
// which carries IPv4 options. Replies are built whole (IP_HDRINCL) and carry
// the mark that lets them past the nftables rule dropping the kernel's own.
//
// Usage: echo_responder <lifetime-seconds>; it runs until killed or then.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

}  // namespace

int main(int argc, char** argv) {
    const int lifetimeS = argc > 1 ? std::atoi(argv[1]) : 600;
    const int rx = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    const int tx = socket(AF_INET, SOCK_RAW, IPPROTO_RAW);  // IP_HDRINCL implied
    const int mark = testhosts::kResponderMark;
    if (rx < 0 || tx < 0 || setsockopt(tx, SOL_SOCKET, SO_MARK, &mark, sizeof mark) != 0) {
        std::perror("echo_responder");
        return 1;
    }
    const auto end = Clock::now() + std::chrono::seconds(lifetimeS);
    std::vector<Pending> pending;
    while (Clock::now() < end) {
        pollfd p{rx, POLLIN, 0};
        if (poll(&p, 1, NextWaitMs(pending)) > 0) ReceiveOne(rx, pending);
        SendDue(tx, pending);
    }
    return 0;
}
