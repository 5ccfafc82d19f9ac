// The ICMPv6 echo requests of a monitor probe as they leave, captured on the
// test namespace's loopback: type 128, code 0, the identifier (ours on a raw
// socket, the kernel's on a datagram socket), the sequence, the timestamp,
// the data pattern, and a checksum the kernel computed over the IPv6
// pseudo-header. The probe runs in a child with each mix of user and
// CAP_NET_RAW: root, root without it, nobody, and nobody with it (as the
// installed program's file capability gives it).
#include <arpa/inet.h>
#include <grp.h>
#include <linux/capability.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ping/EchoPacket.h"
#include "ping/HostProbe.h"
#include "platform/net/PosixSocketLayer.h"
#include "tests/net/TestHosts.h"
#include "tests/support/ChildWait.h"
#include "tests/support/IcmpDatagrams.h"
#include "tests/support/RecordingProbeSink.h"

namespace {

constexpr uid_t kNobody = 65534;
// The child's exit status: which socket its probe had, or what failed.
constexpr int kRawSocket = 10;
constexpr int kDatagramSocket = 11;
constexpr int kProbeFailed = 20;
constexpr int kCredentialsFailed = 21;

enum class Who { kRoot, kRootWithoutNetRaw, kNobody, kNobodyWithNetRaw };

bool SetCapabilities(bool netRaw, bool keepOthers) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    const unsigned word = CAP_NET_RAW / 32;
    const unsigned bit = 1U << (CAP_NET_RAW % 32);
    for (auto& d : data) {
        if (!keepOthers) d.effective = d.permitted = d.inheritable = 0;
    }
    if (netRaw) {
        data[word].permitted |= bit;
        data[word].effective |= bit;
    } else {
        data[word].permitted &= ~bit;
        data[word].effective &= ~bit;
        data[word].inheritable &= ~bit;
    }
    return syscall(SYS_capset, &header, data) == 0;
}

bool BecomeNobody(bool keepCapabilities) {
    if (keepCapabilities && prctl(PR_SET_KEEPCAPS, 1) != 0) return false;
    return setgroups(0, nullptr) == 0 && setresgid(kNobody, kNobody, kNobody) == 0 &&
           setresuid(kNobody, kNobody, kNobody) == 0;
}

bool Become(Who who) {
    switch (who) {
        case Who::kRoot:
            return true;
        case Who::kRootWithoutNetRaw:
            return SetCapabilities(false, true);
        case Who::kNobody:
            return BecomeNobody(false);
        case Who::kNobodyWithNetRaw:
            return BecomeNobody(true) && SetCapabilities(true, false);
    }
    return false;
}

// The child: one monitor probe of the wire host with a fresh sender, whose
// first request carries 1 in both fields.
[[noreturn]] void ProbeAs(Who who) {
    if (!Become(who)) _exit(kCredentialsFailed);
    CPosixSocketLayer layer;
    CEchoSender sender;
    RecordingProbeSink sink;
    BOOL ok = TRUE;
    CHostProbe(kMonitorProbe, sender, ok, &sink, layer).Probe(testhosts::kWire6);
    const SOCKET s = layer.OpenIcmp6Socket();
    const bool datagram = s != INVALID_SOCKET && layer.KernelOwnsIdentifier(s);
    if (s != INVALID_SOCKET) layer.CloseSocket(s);
    if (ok != TRUE || sink.lines.size() != 7) _exit(kProbeFailed);
    _exit(datagram ? kDatagramSocket : kRawSocket);
}

// IPv6 packets on lo. Bound to one protocol, a packet socket sees each
// packet once, as lo receives what it sends.
class LoopbackCapture {
public:
    LoopbackCapture() {
        m_fd = socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_IPV6));
        sockaddr_ll at{};
        at.sll_family = AF_PACKET;
        at.sll_protocol = htons(ETH_P_IPV6);
        at.sll_ifindex = static_cast<int>(if_nametoindex("lo"));
        if (m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~LoopbackCapture() {
        if (m_fd >= 0) close(m_fd);
    }
    LoopbackCapture(const LoopbackCapture&) = delete;
    LoopbackCapture& operator=(const LoopbackCapture&) = delete;

    bool Open() const { return m_fd >= 0; }

    // The echo requests to destination captured so far, whole IPv6 packets.
    std::vector<Bytes> RequestsTo(const IPv6Address& destination) {
        std::vector<Bytes> requests;
        for (int i = 0; i < 100000; ++i) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 0) != 1) break;
            BYTE buffer[2048];
            const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
            if (n < 0) break;
            const Bytes packet(buffer, buffer + n);
            if (IsRequestTo(packet, destination)) requests.push_back(packet);
        }
        return requests;
    }

private:
    static bool IsRequestTo(const Bytes& packet, const IPv6Address& destination) {
        return packet.size() > 40 && packet[6] == 58 && packet[40] == EchoPacket::kEchoRequest6 &&
               std::equal(destination.bytes.begin(), destination.bytes.end(), packet.begin() + 24);
    }

    int m_fd = -1;
};

WORD FieldOf(const Bytes& icmp, std::size_t offset) {
    return static_cast<WORD>(icmp[offset] | (icmp[offset + 1] << 8));
}

struct WireCase {
    const char* name;
    Who who;
    int socketKind;
};

class EchoWire6Test : public testing::TestWithParam<WireCase> {
protected:
    void SetUp() override {
        SKIP_WITHOUT_TEST_HOSTS();
        ASSERT_EQ(getuid(), 0U) << "the wire test runs as root and makes its own users";
        ASSERT_TRUE(capture.Open());
    }
    LoopbackCapture capture;
};

TEST_P(EchoWire6Test, FourRequestsLeaveAsIcmpv6Echoes) {
    const WireCase& c = GetParam();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) ProbeAs(c.who);
    ASSERT_EQ(WaitForChild(child, 30000), c.socketKind);

    const IPv6Address destination = Ipv6(testhosts::kWire6);
    const std::vector<Bytes> requests = capture.RequestsTo(destination);
    ASSERT_EQ(requests.size(), 4U);
    DWORD previousStamp = 0;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        const Bytes& packet = requests[i];
        ASSERT_EQ(packet.size(), 40U + EchoPacket::kSize);
        EXPECT_EQ((packet[4] << 8) | packet[5], 45) << "payload length";
        const Bytes icmp(packet.begin() + 40, packet.end());
        EXPECT_EQ(icmp[0], 128);
        EXPECT_EQ(icmp[1], 0);
        if (c.socketKind == kRawSocket) {
            EXPECT_EQ(FieldOf(icmp, 4), i + 1) << "our identifier";
        } else {
            EXPECT_EQ(FieldOf(icmp, 4), FieldOf(requests[0], 44)) << "the kernel's, one socket";
        }
        EXPECT_EQ(FieldOf(icmp, 6), i + 1) << "sequence";
        EXPECT_EQ(icmp[8], 0) << "reserved";
        const DWORD stamp = ReadLeDword(std::span<const BYTE>(icmp).subspan<9, 4>());
        EXPECT_GE(stamp, previousStamp);
        previousStamp = stamp;
        for (std::size_t k = 0; k < 32; ++k) EXPECT_EQ(icmp[13 + k], 0x20 + k);
        IPv6Address source;
        std::copy(packet.begin() + 8, packet.begin() + 24, source.bytes.begin());
        // We send 0 there: only the kernel can have made it right.
        EXPECT_EQ(Icmpv6Checksum(source, destination, icmp), 0) << "the kernel's checksum";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Users, EchoWire6Test,
    testing::Values(WireCase{"RootRaw", Who::kRoot, kRawSocket},
                    WireCase{"RootWithoutNetRawDatagram", Who::kRootWithoutNetRaw, kDatagramSocket},
                    WireCase{"NobodyDatagram", Who::kNobody, kDatagramSocket},
                    WireCase{"NobodyWithNetRawRaw", Who::kNobodyWithNetRaw, kRawSocket}),
    [](const testing::TestParamInfo<WireCase>& info) { return info.param.name; });

}  // namespace
