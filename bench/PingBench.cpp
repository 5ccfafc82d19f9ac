// What a probe costs: its own work beyond the round trips, and a run over
// 127.0.0.1 .. 127.0.0.N side by side with iputils ping and fping over the
// same addresses; the same probe of ::1 over ICMPv6 beside ping -6. Real
// sockets reach only 127.0.0.0/8 and ::1; probing needs root or a ping group
// (net.ipv4.ping_group_range, which governs ICMPv6 too).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ping/EchoPacket.h"
#include "ping/EchoReply.h"
#include "ping/HostProbe.h"
#include "platform/base/Resolve.h"
#include "platform/net/PosixSocketLayer.h"

// Declared so that posix_spawnp in Run passes this process's environment on to ping and fping.
extern char** environ;

namespace {

// A sink that keeps the lines, like a results list would.
class ListSink : public IProbeSink {
public:
    void AppendResultLine(const std::string& line) override { lines.push_back(line); }
    std::string GetStatusText() override { return status; }
    void SetStatusText(const std::string& text) override { status = text; }
    void SetBannerText(const std::string& text) override { banner = text; }
    std::vector<std::string> lines;
    std::string status, banner;
};

// Answers every request at once with its echo reply behind a 20-byte header
// (40 bytes for ICMPv6): a probe over it costs only its own work.
class InstantLayer : public ISocketLayer {
public:
    // These fixed descriptors are never real sockets: every call on this layer is served from
    // memory, and CloseSocket ignores them.
    SOCKET OpenIcmpSocket() override { return 3; }
    SOCKET OpenIcmp6Socket() override { return 4; }
    // Returning false means the reply check also compares identifiers. They always match here,
    // because the reply carries the request's own identifier.
    bool KernelOwnsIdentifier(SOCKET) override { return false; }
    int SendTo(SOCKET, std::span<const BYTE> data, const SocketAddress& to) override {
        // A minimal IPv6 header: version 6, the payload length in byte 5 (this holds only for
        // payloads under 256 bytes), next header 58 (ICMPv6) and hop limit 64. The addresses are
        // left zero.
        if (to.IsIPv6()) {
            m_reply.assign(40, 0);
            m_reply[0] = 0x60;
            m_reply[5] = static_cast<BYTE>(data.size());
            m_reply[6] = 58;
            m_reply[7] = 64;
        } else {
            // A minimal IPv4 header: 0x45 is version 4 with a 5-word (20-byte) header, TTL 64 sits
            // in byte 8 and protocol 1 (ICMP) in byte 9.
            m_reply.assign(20, 0);
            m_reply[0] = 0x45;
            m_reply[8] = 64;
            m_reply[9] = 1;
        }
        // The request is copied after the header and only its type byte is rewritten. Identifier,
        // sequence and payload stay the request's own, so the probe's checks accept the reply.
        const std::size_t header = m_reply.size();
        m_reply.insert(m_reply.end(), data.begin(), data.end());
        m_reply[header] = to.IsIPv6() ? EchoPacket::kEchoReply6 : EchoPacket::kEchoReply;
        // The reply seems to come from the address probed, which the probe compares with its
        // destination.
        m_from = to;
        m_pending = true;
        return static_cast<int>(data.size());
    }
    // Only one reply is held at a time. Once it has been read, this returns 0 at once, as if the
    // wait had timed out, whatever the timeout.
    int WaitReadable(SOCKET, int) override { return m_pending ? 1 : 0; }
    int RecvFrom(SOCKET, std::span<BYTE> buffer, SocketAddress& from) override {
        m_pending = false;
        // Anything beyond the caller's buffer is cut off, as on a datagram socket.
        const std::size_t n = std::min(buffer.size(), m_reply.size());
        std::copy_n(m_reply.begin(), n, buffer.begin());
        from = m_from;
        return static_cast<int>(n);
    }
    int CloseSocket(SOCKET) override { return 0; }
    bool Resolve(const std::string& text, HostEntry& out) override {
        return ResolveHost(text, out);  // dotted: no resolver involved
    }

private:
    std::vector<BYTE> m_reply;
    SocketAddress m_from;
    bool m_pending = false;
};

std::string Loopback(int i) {
    return "127.0.0." + std::to_string(i);
}

// Opening a socket is the permission test itself; the socket is closed at once.
bool ProbesAllowed(bool bIPv6 = false) {
    CPosixSocketLayer layer;
    const SOCKET s = bIPv6 ? layer.OpenIcmp6Socket() : layer.OpenIcmpSocket();
    if (s == INVALID_SOCKET) return false;
    layer.CloseSocket(s);
    return true;
}

// Each probe gets a fresh sink, so lines do not pile up across iterations. The result is read back
// from ok after Probe.
bool PingHost(CEchoSender& sender, const std::string& host, ISocketLayer& layer) {
    ListSink sink;
    BOOL ok = TRUE;
    CHostProbe(kMonitorProbe, sender, ok, &sink, layer).Probe(host);
    return ok == TRUE;
}

// Runs a program quietly to its end; false unless it exits with 0.
bool Run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    // The const_cast only fits the char* argv that posix_spawnp takes; POSIX spawn does not modify
    // the argument strings.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // stdout and stderr go to /dev/null, so the tools' output does not mix into the benchmark
    // report.
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawnp searches PATH, so "ping" and "fping" can be named without a path.
    const int rc = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (rc != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal fails WIFEXITED and counts as false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The probe's own work: four echoes answered at once, lines formatted.
void BM_ProbeOwnWork(benchmark::State& state) {
    InstantLayer layer;
    CEchoSender sender;
    for (auto _ : state) benchmark::DoNotOptimize(PingHost(sender, "127.0.0.1", layer));
}
BENCHMARK(BM_ProbeOwnWork);

// The four round trips alone on an open socket: send, wait, receive.
void BM_FourBareRoundTrips(benchmark::State& state) {
    if (!ProbesAllowed()) return state.SkipWithError("no ICMP socket: needs root or a ping group");
    CPosixSocketLayer layer;
    const SOCKET s = layer.OpenIcmpSocket();
    CEchoSender sender;
    SocketAddress to;
    ParseDottedIPv4("127.0.0.1", to.address);
    std::array<BYTE, 321> buffer{};
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i) {
            sender.SendEcho(layer, s, to);
            const auto& r = sender.Request().bytes;
            // Bytes 4–5 and 6–7 of the request are its identifier and sequence. The identifier is
            // compared only when the kernel does not own it.
            const ExpectedReply expected{to.address, ReadLeWord(std::span(r).subspan<4, 2>()),
                                         ReadLeWord(std::span(r).subspan<6, 2>()),
                                         !layer.KernelOwnsIdentifier(s)};
            // Each echo reads at most 16 datagrams, waiting up to 2000 ms for each. Stray
            // datagrams are skipped. The loop ends at the first answer, a timeout or a receive
            // error, and none of these stops the benchmark.
            for (int k = 0; k < 16; ++k) {
                if (layer.WaitReadable(s, 2000) != 1) break;
                SocketAddress from;
                EchoReply reply;
                const int n = layer.RecvFrom(s, buffer, from);
                if (n < 0) break;
                // Only the n bytes actually received are handed to the check.
                const auto datagram = std::span<const BYTE>(buffer).first(n);
                if (CheckEchoReply(datagram, from.address, expected, reply) ==
                    ReplyVerdict::kAnswer) {
                    break;
                }
            }
        }
    }
    layer.CloseSocket(s);
}
BENCHMARK(BM_FourBareRoundTrips)->Unit(benchmark::kMicrosecond);

// A whole monitor probe of 127.0.0.1 on real sockets.
void BM_ProbeLoopback(benchmark::State& state) {
    if (!ProbesAllowed()) return state.SkipWithError("no ICMP socket: needs root or a ping group");
    CPosixSocketLayer layer;
    CEchoSender sender;
    for (auto _ : state) {
        if (!PingHost(sender, "127.0.0.1", layer)) return state.SkipWithError("127.0.0.1 failed");
    }
}
BENCHMARK(BM_ProbeLoopback)->Unit(benchmark::kMicrosecond);

// iputils ping, four echoes 2 ms apart, one process per host.
void BM_IputilsPing4(benchmark::State& state) {
    for (auto _ : state) {
        // -n skips name lookups, -q prints only the summary, and -c4 -i0.002 sends four echoes 2
        // ms apart.
        if (!Run({"ping", "-n", "-q", "-c4", "-i0.002", "127.0.0.1"})) {
            return state.SkipWithError("ping failed");
        }
    }
}
BENCHMARK(BM_IputilsPing4)->Unit(benchmark::kMillisecond);

// A ping run: every host of 127.0.0.1 .. 127.0.0.N probed in turn.
void BM_RunOverRange(benchmark::State& state) {
    if (!ProbesAllowed()) return state.SkipWithError("no ICMP socket: needs root or a ping group");
    CPosixSocketLayer layer;
    CEchoSender sender;
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // One sender serves every host and every iteration, as in a real run.
        for (int i = 1; i <= n; ++i) benchmark::DoNotOptimize(PingHost(sender, Loopback(i), layer));
    }
    // Items count the hosts probed, so the rate reads as hosts per second.
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RunOverRange)->Arg(8)->Arg(32)->Arg(50)->Unit(benchmark::kMillisecond);

// The same hosts with iputils ping, one after the other.
void BM_IputilsRange(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 1; i <= n; ++i) {
            if (!Run({"ping", "-n", "-q", "-c4", "-i0.002", Loopback(i)})) {
                return state.SkipWithError("ping failed");
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_IputilsRange)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

// The same hosts with fping in one process, all in parallel.
void BM_FpingRange(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // fping's -c4 sends four echoes per host, -p10 spaces echoes to the same host 10 ms apart, and
    // -i1 spaces any two sends 1 ms apart. The list is built once, before timing.
    std::vector<std::string> args = {"fping", "-q", "-c4", "-p10", "-i1"};
    for (int i = 1; i <= n; ++i) args.push_back(Loopback(i));
    for (auto _ : state) {
        if (!Run(args)) return state.SkipWithError("fping failed");
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FpingRange)->Arg(8)->Arg(32)->Arg(50)->Unit(benchmark::kMillisecond);

// The same three over ICMPv6 to ::1.
void BM_ProbeOwnWork6(benchmark::State& state) {
    InstantLayer layer;
    CEchoSender sender;
    // "::1" goes through ResolveHost, and SendTo then takes the IPv6 branch, so the 40-byte header
    // and the ICMPv6 reply type are what get timed.
    for (auto _ : state) benchmark::DoNotOptimize(PingHost(sender, "::1", layer));
}
BENCHMARK(BM_ProbeOwnWork6);

void BM_FourBareRoundTrips6(benchmark::State& state) {
    if (!ProbesAllowed(true))
        return state.SkipWithError("no ICMPv6 socket: needs root or a ping group");
    CPosixSocketLayer layer;
    const SOCKET s = layer.OpenIcmp6Socket();
    CEchoSender sender;
    IPv6Address loopback;
    ParseIPv6("::1", loopback);
    // Unlike the IPv4 case, the destination is built with SocketAddress::IPv6, and the reply
    // source is read from address6.
    const SocketAddress to = SocketAddress::IPv6(loopback);
    std::array<BYTE, 321> buffer{};
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i) {
            sender.SendEcho(layer, s, to);
            const auto& r = sender.Request().bytes;
            const ExpectedReply6 expected{loopback, ReadLeWord(std::span(r).subspan<4, 2>()),
                                          ReadLeWord(std::span(r).subspan<6, 2>()),
                                          !layer.KernelOwnsIdentifier(s)};
            for (int k = 0; k < 16; ++k) {
                if (layer.WaitReadable(s, 2000) != 1) break;
                SocketAddress from;
                EchoReply reply;
                const int n = layer.RecvFrom(s, buffer, from);
                if (n < 0) break;
                const auto datagram = std::span<const BYTE>(buffer).first(n);
                if (CheckEchoReply6(datagram, from.address6, expected, reply) ==
                    ReplyVerdict::kAnswer) {
                    break;
                }
            }
        }
    }
    layer.CloseSocket(s);
}
BENCHMARK(BM_FourBareRoundTrips6)->Unit(benchmark::kMicrosecond);

void BM_ProbeLoopback6(benchmark::State& state) {
    if (!ProbesAllowed(true))
        return state.SkipWithError("no ICMPv6 socket: needs root or a ping group");
    CPosixSocketLayer layer;
    CEchoSender sender;
    for (auto _ : state) {
        if (!PingHost(sender, "::1", layer)) return state.SkipWithError("::1 failed");
    }
}
BENCHMARK(BM_ProbeLoopback6)->Unit(benchmark::kMicrosecond);

void BM_IputilsPing6(benchmark::State& state) {
    for (auto _ : state) {
        if (!Run({"ping", "-6", "-n", "-q", "-c4", "-i0.002", "::1"})) {
            return state.SkipWithError("ping -6 failed");
        }
    }
}
BENCHMARK(BM_IputilsPing6)->Unit(benchmark::kMillisecond);

// One echo to a silent test host (tests/net: 127.1.1.2): the whole wait, to
// set beside the 2.000 s it is meant to last.
void BM_SilentHostWait(benchmark::State& state) {
    const char* hosts = std::getenv("KELMAR_TEST_HOSTS");
    // The check runs only when the variable is exactly "1"; any other value skips the benchmark.
    if (hosts == nullptr || std::string(hosts) != "1") {
        return state.SkipWithError("needs the test hosts (tests/net)");
    }
    if (!ProbesAllowed()) return state.SkipWithError("no ICMP socket: needs root or a ping group");
    CPosixSocketLayer layer;
    CEchoSender sender;
    // A single echo with the monitor probe's own wait, so one iteration lasts one full wait.
    constexpr ProbeSettings kOneEcho{1, kMonitorProbe.nWaitMs, false};
    for (auto _ : state) {
        BOOL ok = TRUE;
        // A null sink: no lines are kept, and only the wait is timed.
        CHostProbe(kOneEcho, sender, ok, nullptr, layer).Probe("127.1.1.2");
        // Here an answer means the test host is not silent, so the measurement would be
        // meaningless.
        if (ok) return state.SkipWithError("127.1.1.2 answered");
    }
}
// Three iterations bound the run to about three waits. Real time is used because a blocked wait
// costs almost no CPU.
BENCHMARK(BM_SilentHostWait)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
