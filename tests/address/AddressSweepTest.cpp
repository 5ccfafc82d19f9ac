// The range sweep over the scripted network: which addresses it probes and
// in what order, what it lists, the bar and status text, the stop button,
// and the refused ranges.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <QProgressBar>
#include <algorithm>
#include <cstdint>

#include "platform/base/WinsockError.h"
#include "settings/SettingsFile.h"
#include "tests/address/SweepTestSupport.h"
#include "tests/uisupport/UiTestSupport.h"

namespace {

const std::string kNetworkOctetsMessage =
    "第一・二フィールドには必ず「0・255」以外の値を指定してください";

std::uint32_t HostOrder(const std::string& dotted) {
    in_addr address{};
    EXPECT_EQ(inet_pton(AF_INET, dotted.c_str(), &address), 1) << dotted;
    return ntohl(address.s_addr);
}

class AddressSweepTest : public testing::Test {
protected:
    void SetUp() override {
        ResetSettingsPathForTesting();
        dlg.CreateForTesting();
    }
    void TearDown() override { dlg.DestroyForTesting(); }

    void Search(BYTE a, BYTE b, BYTE c, BYTE d) {
        dlg.m_ipRange.SetAddress(MAKEIPADDRESS(a, b, c, d));
        ClickButton(dlg.m_btnSearch);
    }
    // The bar as the operator sees it.
    QProgressBar* Bar() const { return qobject_cast<QProgressBar*>(dlg.m_progress.GetWidget()); }
    int BarMaximum() const {
        EXPECT_EQ(Bar()->minimum(), 0);
        return Bar()->maximum();
    }

    ScopedTempDir dir;
    MessageBoxRecorder boxes;
    SweepNet net;
    TestAddressDlg dlg;
};

struct RangeCase {
    const char* name;
    BYTE a, b, c, d;
    int probes;  // N, the bar's maximum too
    const char* first;
    const char* last;
};

class SweepRangeTest : public AddressSweepTest, public testing::WithParamInterface<RangeCase> {};

// Every address of the range once, ascending (third octet, then fourth),
// one echo request each; the bar ends at 0 and the status text shows the last.
TEST_P(SweepRangeTest, ProbesTheRangeInOrder) {
    const RangeCase& c = GetParam();
    Search(c.a, c.b, c.c, c.d);
    const std::vector<std::string>& probed = net.Probed();
    ASSERT_EQ(static_cast<int>(probed.size()), c.probes);
    if (c.probes > 0)
        EXPECT_EQ(BarMaximum(), c.probes);
    else
        EXPECT_LT(Bar()->minimum(), Bar()->maximum());  // the empty bar, not a busy one
    EXPECT_EQ(Bar()->value(), 0);
    EXPECT_EQ(dlg.m_progress.GetPos(), 0);
    EXPECT_TRUE(dlg.IsIdle());
    EXPECT_TRUE(boxes.boxes.empty());
    if (c.probes == 0) {
        EXPECT_EQ(dlg.m_staticStatus.GetWindowText(), "");
        return;
    }
    EXPECT_EQ(probed.front(), c.first);
    EXPECT_EQ(probed.back(), c.last);
    EXPECT_EQ(dlg.m_staticStatus.GetWindowText(), c.last);
    const auto descending = std::adjacent_find(
        probed.begin(), probed.end(),
        [](const std::string& x, const std::string& y) { return HostOrder(x) >= HostOrder(y); });
    EXPECT_EQ(descending, probed.end()) << "out of order at " << *descending;
    const auto outside = std::find_if(probed.begin(), probed.end(), [&](const std::string& x) {
        return (HostOrder(x) >> 16) != ((static_cast<std::uint32_t>(c.a) << 8) | c.b) ||
               (HostOrder(x) & 0xFF) == 0 || (HostOrder(x) & 0xFF) == 255;
    });
    EXPECT_EQ(outside, probed.end()) << "outside the range: " << *outside;
}

// The range examples go to the scripted network only, never to a socket.
constexpr RangeCase kRanges[] = {
    {"FourthZero", 192, 168, 1, 0, 254, "192.168.1.1", "192.168.1.254"},
    {"FourthFrom100", 192, 168, 1, 100, 155, "192.168.1.100", "192.168.1.254"},
    {"FourthIs254", 192, 168, 1, 254, 1, "192.168.1.254", "192.168.1.254"},
    {"FourthIs255", 192, 168, 1, 255, 0, "", ""},
    {"ThirdIs255", 10, 1, 255, 0, 254, "10.1.255.1", "10.1.255.254"},
    {"ThirdIs255FourthIs254", 1, 254, 255, 254, 1, "1.254.255.254", "1.254.255.254"},
    {"ThirdZeroFourthFrom200", 10, 1, 0, 200, 255 * 55, "10.1.0.200", "10.1.254.254"},
    {"ThirdZeroFourthIs255", 10, 1, 0, 255, 0, "", ""},
    {"ThirdZeroFourthZero", 10, 1, 0, 0, 255 * 254, "10.1.0.1", "10.1.254.254"},
};

INSTANTIATE_TEST_SUITE_P(Ranges, SweepRangeTest, testing::ValuesIn(kRanges),
                         [](const auto& info) { return std::string(info.param.name); });

// The fourth octet starts again from its first value for each third.
TEST_F(AddressSweepTest, FourthOctetRestartsForEachThird) {
    Search(10, 1, 0, 200);
    const std::vector<std::string>& probed = net.Probed();
    ASSERT_EQ(probed.size(), 255u * 55u);
    EXPECT_EQ(probed[54], "10.1.0.254");
    EXPECT_EQ(probed[55], "10.1.1.200");
    EXPECT_EQ(probed[std::size_t{55} * 254], "10.1.254.200");
}

// One echo request per address and at most a second for its answer.
TEST_F(AddressSweepTest, EachAddressGetsOneRequestAndOneSecond) {
    net.Answers("192.168.1.3", 64, 20);
    const DWORD start = net.Now();
    Search(192, 168, 1, 250);
    EXPECT_EQ(net.Sends().size(), 5u);
    EXPECT_EQ(net.WaitTimeouts(), (std::vector<int>{1000, 1000, 1000, 1000, 1000}));
    EXPECT_EQ(net.Now() - start, 5000u);
    EXPECT_EQ(net.SocketsOpen(), 0);
}

TEST_F(AddressSweepTest, StatusAndBarFollowTheSweep) {
    std::vector<std::string> shown;
    std::vector<int> positions;
    net.onEveryProbe = [&](const std::string&) {
        shown.push_back(dlg.m_staticStatus.GetWindowText());
        positions.push_back(dlg.m_progress.GetPos());
        EXPECT_FALSE(dlg.IsIdle());
        EXPECT_TRUE(IsEnabled(dlg.m_btnStop));
    };
    Search(192, 168, 1, 250);
    EXPECT_EQ(shown, (std::vector<std::string>{"192.168.1.250", "192.168.1.251", "192.168.1.252",
                                               "192.168.1.253", "192.168.1.254"}));
    EXPECT_EQ(positions, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(BarMaximum(), 5);
}

TEST_F(AddressSweepTest, ListsAnswersInTextOrderAndRepeatsThemSideBySide) {
    for (const char* host : {"10.1.1.9", "10.1.1.10", "10.1.1.2", "10.1.1.100"}) net.Answers(host);
    net.Answers("10.1.2.5");  // outside the range: never probed
    Search(10, 1, 1, 0);
    EXPECT_EQ(dlg.Found(),
              (std::vector<std::string>{"10.1.1.10", "10.1.1.100", "10.1.1.2", "10.1.1.9"}));
    Search(10, 1, 1, 0);
    EXPECT_EQ(dlg.Found(),
              (std::vector<std::string>{"10.1.1.10", "10.1.1.10", "10.1.1.100", "10.1.1.100",
                                        "10.1.1.2", "10.1.1.2", "10.1.1.9", "10.1.1.9"}));
    EXPECT_EQ(net.ProbesTo("10.1.2.5"), 0);
}

TEST_F(AddressSweepTest, FailingProbesListNothingAndTheSweepRunsThrough) {
    net.Answers("192.168.1.251");
    net.Answers("192.168.1.252");
    net.FailNext(FakeCall::kSocket, WSAEACCES, 1000);
    Search(192, 168, 1, 250);
    EXPECT_TRUE(dlg.Found().empty());
    EXPECT_EQ(dlg.m_staticStatus.GetWindowText(), "192.168.1.254");
    EXPECT_TRUE(dlg.IsIdle());
    EXPECT_TRUE(boxes.boxes.empty());
}

struct RefusedCase {
    const char* name;
    BYTE a, b;
};

class SweepRefusedTest : public AddressSweepTest,
                         public testing::WithParamInterface<RefusedCase> {};

TEST_P(SweepRefusedTest, ShowsOnlyTheMessage) {
    const RefusedCase& c = GetParam();
    dlg.m_staticStatus.SetWindowText("192.168.9.9");
    net.Answers("192.168.1.1");
    Search(c.a, c.b, 1, 0);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, kNetworkOctetsMessage);
    EXPECT_EQ(boxes.boxes[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes.boxes[0].caption, AfxGetAppTitle());
    EXPECT_TRUE(net.Probed().empty());
    EXPECT_TRUE(dlg.IsIdle());
    EXPECT_EQ(dlg.m_staticStatus.GetWindowText(), "192.168.9.9");
    EXPECT_EQ(BarMaximum(), 100);  // the bar's range was never set
}

constexpr RefusedCase kRefused[] = {
    {"FirstZero", 0, 168},     {"FirstIs255", 255, 168}, {"SecondZero", 192, 0},
    {"SecondIs255", 192, 255}, {"BothZero", 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Refused, SweepRefusedTest, testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AddressSweepTest, TheOpeningRangeIsRefused) {
    ClickButton(dlg.m_btnSearch);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kNetworkOctetsMessage});
    EXPECT_TRUE(net.Probed().empty());
}

// Blank fields read as 0: only the first two typed sweeps a.b.0.1 onwards;
// a blank fourth after a typed third sweeps 1..254.
TEST_F(AddressSweepTest, BlankFieldsActAsZero) {
    ClearRange(dlg.m_ipRange);
    TypeIntoRange(dlg.m_ipRange, "10.1.7");
    BYTE a = 9, b = 9, c = 9, d = 9;
    EXPECT_EQ(dlg.m_ipRange.GetAddress(a, b, c, d), 3);
    ClickButton(dlg.m_btnSearch);
    EXPECT_EQ(net.Probed().size(), 254u);
    EXPECT_EQ(net.Probed().front(), "10.1.7.1");

    ClearRange(dlg.m_ipRange);
    TypeIntoRange(dlg.m_ipRange, "10.1");
    TypeIntoRange(dlg.m_ipRange, "250", 3);
    ClickButton(dlg.m_btnSearch);
    ASSERT_EQ(net.Probed().size(), 254u + 255u * 5u);
    EXPECT_EQ(net.Probed()[254], "10.1.0.250");
    EXPECT_EQ(net.Probed().back(), "10.1.254.254");
}

// Changing the range field during a sweep changes nothing of it.
TEST_F(AddressSweepTest, RangeIsReadOnceAtTheStart) {
    net.OnProbeOf("192.168.1.251", [&] { dlg.m_ipRange.SetAddress(MAKEIPADDRESS(10, 9, 9, 1)); });
    Search(192, 168, 1, 250);
    EXPECT_EQ(net.Probed().back(), "192.168.1.254");
    EXPECT_EQ(net.Probed().size(), 5u);
}

struct StopCase {
    const char* name;
    const char* clickDuring;  // nullptr: clicked before the sweep starts
    int probes;
    const char* last;  // probed, answers, never listed
};

class SweepStopTest : public AddressSweepTest, public testing::WithParamInterface<StopCase> {};

// A stop clicked while one address is probed takes effect before the next:
// that one is still shown and probed but not listed, and nothing follows.
TEST_P(SweepStopTest, StopsAfterTheNextAddress) {
    const StopCase& c = GetParam();
    net.Answers("192.168.1.1");
    net.Answers(c.last);
    if (c.clickDuring == nullptr) {
        PostClick(dlg.m_btnStop);
    } else {
        net.OnProbeOf(c.clickDuring, [&] { PostClick(dlg.m_btnStop); });
    }
    Search(192, 168, 1, 0);
    EXPECT_EQ(static_cast<int>(net.Probed().size()), c.probes);
    EXPECT_EQ(net.Probed().back(), c.last);
    EXPECT_EQ(net.ProbesTo(c.last), 1);
    const std::vector<std::string> found = dlg.Found();
    EXPECT_EQ(std::count(found.begin(), found.end(), std::string(c.last)), 0);
    EXPECT_EQ(dlg.m_progress.GetPos(), 0);
    EXPECT_EQ(dlg.m_staticStatus.GetWindowText(), c.last);
    EXPECT_TRUE(dlg.IsIdle());
}

constexpr StopCase kStops[] = {
    {"AtTheFirst", nullptr, 1, "192.168.1.1"},
    {"InTheMiddle", "192.168.1.40", 41, "192.168.1.41"},
    {"AtTheLast", "192.168.1.253", 254, "192.168.1.254"},
};

INSTANTIATE_TEST_SUITE_P(Stops, SweepStopTest, testing::ValuesIn(kStops),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AddressSweepTest, StopInTheMiddleKeepsEarlierAnswers) {
    net.Answers("192.168.1.5");
    net.OnProbeOf("192.168.1.40", [&] { PostClick(dlg.m_btnStop); });
    Search(192, 168, 1, 0);
    EXPECT_EQ(dlg.Found(), std::vector<std::string>{"192.168.1.5"});
    // A new sweep starts with the flag down.
    Search(192, 168, 1, 250);
    EXPECT_EQ(net.Probed().back(), "192.168.1.254");
}

// Clicks on the disabled buttons during a sweep do nothing; no sweep starts
// inside another.
TEST_F(AddressSweepTest, DisabledButtonsDoNothingDuringSweep) {
    net.OnProbeOf("192.168.1.251", [&] {
        PostClick(dlg.m_btnSearch);
        PostClick(dlg.m_btnOk);
        PostClick(dlg.m_btnCancel);
    });
    Search(192, 168, 1, 250);
    EXPECT_EQ(net.Probed().size(), 5u);
    EXPECT_FALSE(dlg.IsEnded());
}

}  // namespace
