// The probe of one host: resolve, send echo requests, wait for each answer,
// measure its round trip. One operation in two settings: the monitor window's
// PingHost and the address dialog's ProbeHost. A host that resolves to IPv6
// gets the same steps and lines over ICMPv6.
//
// Use from a dialog that owns a CEchoSender and its flag:
//   void CMonitorDlg::PingHost(const std::string& host) {
//       CHostProbe(kMonitorProbe, m_sender, m_bPingOK, this).Probe(host);  // this: IProbeSink
//   }
//   BOOL CAddressDlg::ProbeHost(const std::string& host) {
//       return CHostProbe(kSearchProbe, m_sender, m_bProbeOK).Probe(host);
//   }
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "ping/EchoReply.h"
#include "ping/EchoSender.h"
#include "ping/ProbeOutcome.h"
#include "ping/ProbeSink.h"
#include "platform/net/SocketLayer.h"

struct ProbeSettings {
    int nEchoes;            // requests sent at most
    int nWaitMs;            // the wait for each answer, from its send
    bool bSetsFlagAtStart;  // the search probe raises its own flag first
};

inline constexpr ProbeSettings kMonitorProbe{4, 2000, false};
inline constexpr ProbeSettings kSearchProbe{1, 1000, true};

class CHostProbe {
public:
    // sink: where lines, status and banner go; nullptr for none. flag: cleared
    // by every failure; the caller reads it afterwards.
    CHostProbe(const ProbeSettings& settings, CEchoSender& sender, BOOL& flag,
               IProbeSink* sink = nullptr, ISocketLayer& layer = TheSocketLayer());

    // Probes the host text on a socket of its own; returns the flag as it
    // stands at the end. Never throws, never waits longer than its echoes'
    // waits and the name resolution.
    BOOL Probe(const std::string& host);

    // What the last Probe found: counts, round trips, the first error line.
    const ProbeOutcome& Outcome() const { return m_outcome; }

    // A receive buffer of the size the probe has always used.
    static constexpr std::size_t kReceiveBufferSize = 321;

private:
    enum class Received { kAnswer, kSkipped, kFailed };

    void ProbeOn(SOCKET s, const std::string& host, bool bIPv6Socket);
    void ProbeIPv6(const HostEntry& entry, const std::string& host);
    void EchoAll(SOCKET s, const HostEntry& entry, const std::string& host,
                 const SocketAddress& destination);
    bool Echo(SOCKET s, const SocketAddress& destination);
    int SendEcho(SOCKET s, const SocketAddress& destination);
    int WaitForReply(SOCKET s, int timeoutMs);
    Received RecvEchoReply(SOCKET s, const SocketAddress& destination, SocketAddress& from,
                           EchoReply& reply);
    ReplyVerdict Judge(std::span<const BYTE> datagram, const SocketAddress& destination,
                       const SocketAddress& from, EchoReply& reply) const;
    void ReportSocketError(std::string_view step);
    void RecordAnswer(LONG roundTripMs, BYTE ttl);

    ExpectedReply ExpectedFor(const SocketAddress& destination) const;
    ExpectedReply6 ExpectedFor6(const SocketAddress& destination) const;
    int TimeLeft(DWORD start) const;
    void WriteBanner(const std::string& host, const SocketAddress& destination);
    void CloseSocket(SOCKET s);
    void AppendLine(const std::string& line);
    std::string ShowPinging(const std::string& host);
    void RestoreStatus(const std::string& saved);

    const ProbeSettings m_settings;
    CEchoSender& m_sender;
    BOOL& m_flag;
    IProbeSink* m_sink;
    ISocketLayer& m_layer;
    bool m_bKernelOwnsIdentifier = false;
    std::array<BYTE, kReceiveBufferSize> m_buffer{};
    ProbeOutcome m_outcome;
};
