#include "ping/HostProbe.h"

#include <algorithm>
#include <utility>

#include "ping/ProbeLines.h"
#include "platform/base/Clock.h"
#include "platform/base/Resolve.h"
#include "platform/base/WinsockError.h"

namespace {

// A bound on the datagrams looked at for one echo, for a tick count that
// stands still; the wait's own time is the bound that normally ends it.
constexpr int kMaxDatagramsPerEcho = 65536;

bool HasAddress(const HostEntry& entry) {
    return !entry.addresses.empty() || !entry.addresses6.empty();
}

// An IPv6 address that is no IPv4 host in disguise (::ffff:a.b.c.d).
bool IsIPv6AddressText(const std::string& host) {
    IPv6Address address;
    std::uint32_t mapped = 0;
    return host.find(':') != std::string::npos && ParseIPv6(host, address) &&
           !IsMappedIPv4(address, mapped);
}

// The destination as the banner shows it: dotted IPv4, or RFC 5952 IPv6.
std::string AddressText(const SocketAddress& address) {
    return address.IsIPv6() ? FormatIPv6(address.address6) : FormatDottedIPv4(address.address);
}

}  // namespace

CHostProbe::CHostProbe(const ProbeSettings& settings, CEchoSender& sender, BOOL& flag,
                       IProbeSink* sink, ISocketLayer& layer)
    : m_settings(settings), m_sender(sender), m_flag(flag), m_sink(sink), m_layer(layer) {}

BOOL CHostProbe::Probe(const std::string& host) {
    if (m_settings.bSetsFlagAtStart) m_flag = TRUE;
    m_outcome = ProbeOutcome{};
    m_outcome.host = host;
    const std::string saved = ShowPinging(host);
    // An IPv6 address text is known to need the ICMPv6 socket before it is
    // resolved: that one takes the ICMP socket's place.
    const bool bIPv6Text = IsIPv6AddressText(host);
    const SOCKET s = bIPv6Text ? m_layer.OpenIcmp6Socket() : m_layer.OpenIcmpSocket();
    if (s == INVALID_SOCKET) {
        ReportSocketError("socket()");
    } else {
        ProbeOn(s, host, bIPv6Text);
        CloseSocket(s);
    }
    RestoreStatus(saved);
    return m_flag;
}

// Resolves the host and sends its echoes on s, a socket of the family the
// host turned out to have. An unresolvable host writes only its error line.
void CHostProbe::ProbeOn(SOCKET s, const std::string& host, bool bIPv6Socket) {
    HostEntry entry;
    if (!m_layer.Resolve(host, entry) || !HasAddress(entry)) {
        ReportSocketError(NotFoundText(host));
        return;
    }
    if (!entry.addresses.empty()) {
        EchoAll(s, entry, host, SocketAddress{entry.addresses.front(), 0});
    } else if (bIPv6Socket) {
        EchoAll(s, entry, host, SocketAddress::IPv6(entry.addresses6.front()));
    } else {
        ProbeIPv6(entry, host);
    }
}

// Only its answer says which family a name means, so its ICMPv6 socket is
// opened after it, beside the ICMP one; it fails as that one would.
void CHostProbe::ProbeIPv6(const HostEntry& entry, const std::string& host) {
    const SOCKET s = m_layer.OpenIcmp6Socket();
    if (s == INVALID_SOCKET) {
        ReportSocketError("socket()");
        return;
    }
    EchoAll(s, entry, host, SocketAddress::IPv6(entry.addresses6.front()));
    CloseSocket(s);
}

// The host's lines: the separator closes them however the echoes ended.
void CHostProbe::EchoAll(SOCKET s, const HostEntry& entry, const std::string& host,
                         const SocketAddress& destination) {
    m_outcome.address = AddressText(destination);
    m_outcome.family = static_cast<int>(destination.family);
    m_bKernelOwnsIdentifier = m_layer.KernelOwnsIdentifier(s);
    // An empty line sets this host's lines off from those before.
    AppendLine("");
    if (!entry.aliases.empty()) AppendLine(AliasLine(entry.aliases.front()));
    WriteBanner(host, destination);
    for (int i = 0; i < m_settings.nEchoes; ++i) {
        if (!Echo(s, destination)) break;
    }
    AppendLine(SeparatorLine());
}

// One echo, and the wait for its answer:
//   1. the wait lasts nWaitMs from the send, measured on the tick count;
//   2. each datagram that arrives is received and judged; one that doesn't
//      answer this request is skipped and the wait goes on for what is left
//      of its time, never anew, so a flood can't stretch it;
//   3. a time-out or a failed wait ends the echoes (false);
//   4. a failed receive is reported and ends this echo without a result line;
//      the next echo follows. An ICMPv6 error about the request counts as a
//      failed receive with the error's number, as the kernel reports it to
//      a socket that asks for errors.
bool CHostProbe::Echo(SOCKET s, const SocketAddress& destination) {
    SendEcho(s, destination);
    const DWORD start = GetTickCount();
    for (int n = 0; n < kMaxDatagramsPerEcho; ++n) {
        const int ready = WaitForReply(s, TimeLeft(start));
        if (ready == SOCKET_ERROR) {
            ReportSocketError("select()");
            return false;
        }
        if (ready == 0) break;
        SocketAddress from;
        EchoReply reply;
        const Received received = RecvEchoReply(s, destination, from, reply);
        if (received == Received::kFailed) return true;
        if (received == Received::kSkipped) continue;
        const auto roundTrip = static_cast<LONG>(GetTickCount() - reply.timestamp);
        AppendLine(ResultLine(AddressText(from), roundTrip, reply.ttl));
        RecordAnswer(roundTrip, reply.ttl);
        return true;
    }
    // A time-out records no error of its own: the code shown is the last one.
    ReportSocketError("TimeOut");
    return false;
}

int CHostProbe::SendEcho(SOCKET s, const SocketAddress& destination) {
    const int sent = m_sender.SendEcho(m_layer, s, destination);
    if (sent == SOCKET_ERROR) {
        ReportSocketError("sendto()");
    } else {
        ++m_outcome.sent;
    }
    return sent;
}

int CHostProbe::WaitForReply(SOCKET s, int timeoutMs) {
    return m_layer.WaitReadable(s, timeoutMs);
}

CHostProbe::Received CHostProbe::RecvEchoReply(SOCKET s, const SocketAddress& destination,
                                               SocketAddress& from, EchoReply& reply) {
    const int n = m_layer.RecvFrom(s, m_buffer, from);
    // An ICMPv6 socket can find nothing after the wait: a raw one drops a
    // message with a bad checksum only when it is read.
    if (n < 0 && destination.IsIPv6() && WSAGetLastError() == WSAEWOULDBLOCK) {
        return Received::kSkipped;
    }
    if (n < 0) {
        ReportSocketError("recvfrom()");
        return Received::kFailed;
    }
    const auto length = std::min(static_cast<std::size_t>(n), m_buffer.size());
    const auto datagram = std::span<const BYTE>(m_buffer).first(length);
    const ReplyVerdict verdict = Judge(datagram, destination, from, reply);
    if (verdict == ReplyVerdict::kError) {
        WSASetLastErrorFromErrno(ErrnoOfIcmp6Error(reply.errorType, reply.errorCode));
        ReportSocketError("recvfrom()");
        return Received::kFailed;
    }
    return verdict == ReplyVerdict::kAnswer ? Received::kAnswer : Received::kSkipped;
}

ReplyVerdict CHostProbe::Judge(std::span<const BYTE> datagram, const SocketAddress& destination,
                               const SocketAddress& from, EchoReply& reply) const {
    if (destination.IsIPv6()) {
        return CheckEchoReply6(datagram, from.address6, ExpectedFor6(destination), reply);
    }
    return CheckEchoReply(datagram, from.address, ExpectedFor(destination), reply);
}

void CHostProbe::ReportSocketError(std::string_view step) {
    std::string line = ErrorLine(step, WSAGetLastError());
    AppendLine(line);
    m_flag = FALSE;
    if (m_outcome.failed) return;
    m_outcome.failed = true;
    m_outcome.failureLine = std::move(line);
}

void CHostProbe::RecordAnswer(LONG roundTripMs, BYTE ttl) {
    if (m_outcome.received == 0 || roundTripMs < m_outcome.rttMinMs)
        m_outcome.rttMinMs = roundTripMs;
    if (m_outcome.received == 0 || roundTripMs > m_outcome.rttMaxMs)
        m_outcome.rttMaxMs = roundTripMs;
    m_outcome.rttSumMs += roundTripMs;
    ++m_outcome.received;
    m_outcome.hopLimit = ttl;
}

ExpectedReply CHostProbe::ExpectedFor(const SocketAddress& destination) const {
    const auto request = std::span<const BYTE>(m_sender.Request().bytes);
    return ExpectedReply{
        destination.address,
        ReadLeWord(request.subspan<EchoPacket::kIdentifier, 2>()),
        ReadLeWord(request.subspan<EchoPacket::kSequence, 2>()),
        !m_bKernelOwnsIdentifier,
    };
}

ExpectedReply6 CHostProbe::ExpectedFor6(const SocketAddress& destination) const {
    const auto request = std::span<const BYTE>(m_sender.Request().bytes);
    return ExpectedReply6{
        destination.address6,
        ReadLeWord(request.subspan<EchoPacket::kIdentifier, 2>()),
        ReadLeWord(request.subspan<EchoPacket::kSequence, 2>()),
        !m_bKernelOwnsIdentifier,
    };
}

int CHostProbe::TimeLeft(DWORD start) const {
    const DWORD elapsed = GetTickCount() - start;  // wraps like the tick count
    const auto wait = static_cast<DWORD>(m_settings.nWaitMs);
    return elapsed < wait ? static_cast<int>(wait - elapsed) : 0;
}

void CHostProbe::WriteBanner(const std::string& host, const SocketAddress& destination) {
    const std::string banner = BannerLine(host, AddressText(destination));
    AppendLine(banner);
    if (m_sink != nullptr) m_sink->SetBannerText(banner);
}

void CHostProbe::CloseSocket(SOCKET s) {
    if (m_layer.CloseSocket(s) == SOCKET_ERROR) ReportSocketError("closesocket()");
}

void CHostProbe::AppendLine(const std::string& line) {
    if (m_sink != nullptr) m_sink->AppendResultLine(line);
}

std::string CHostProbe::ShowPinging(const std::string& host) {
    if (m_sink == nullptr) return {};
    std::string saved = m_sink->GetStatusText();
    m_sink->SetStatusText(PingingStatus(host));
    return saved;
}

void CHostProbe::RestoreStatus(const std::string& saved) {
    if (m_sink != nullptr) m_sink->SetStatusText(saved);
}
