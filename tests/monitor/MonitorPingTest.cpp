// The ping run over the host list through the scripted socket layer: the
// results list cleared and filled in list order, the progress bar's range
// and positions, the status line while each host runs, and host texts that
// don't fit or don't resolve.
#include <gtest/gtest.h>

#include <ostream>

#include <QProgressBar>
#include <QString>
#include <QTest>
#include <map>

#include "platform/base/WinsockError.h"
#include "platform/text/Cp932.h"
#include "platform/ui/qt/ListBoxWidget.h"
#include "settings/SettingsFile.h"
#include "tests/support/FakeSocketLayer.h"
#include "tests/uisupport/UiTestSupport.h"

namespace {

using Lines = std::vector<std::string>;

// Forty-five dashes and a tab; the expectations below end each pinged host's block of lines with
// it, including a silent host's block.
const std::string kSeparator = std::string(45, '-') + "\t";

Lines AnsweringHost(const std::string& dotted, int ms, int ttl) {
    const std::string result =
        dotted + "\t32\t" + std::to_string(ms) + "ms\t" + std::to_string(ttl) + "\t";
    return {"",        dotted + " [" + dotted + "] : 32 bytes of data \t",
            result,    result,
            result,    result,
            kSeparator};
}

// A host that never answers gets one "ERR TimeOut [0]" line in place of the four replies, still
// between the banner and the separator.
Lines SilentHost(const std::string& dotted) {
    return {"", dotted + " [" + dotted + "] : 32 bytes of data \t", "ERR TimeOut [0]\t",
            kSeparator};
}

// Takes the left list by value and appends to that copy, so expectations can be chained host by
// host in list order.
Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Decoding and re-encoding through QString changes any invalid UTF-8 sequence, so the bytes only
// come back equal when the text was valid.
bool IsValidUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8() ==
           QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// What the window shows at each moment a request goes out.
struct Sighting {
    // pos comes from the control wrapper, while barValue and barMaximum come from the Qt widget
    // itself. Both stay -1 when the widget isn't a QProgressBar.
    int pos;
    int barValue;
    int barMaximum;
    std::string status;
};

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
public:
    // Starts the count at zero, so a widget that is never painted still has an entry that at() can
    // read.
    void Watch(QWidget* widget) {
        widget->installEventFilter(this);
        counts[widget] = 0;
    }
    std::map<QObject*, int> counts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++counts[watched];
        // Returning false lets the paint go on; the filter only counts.
        return false;
    }
};

// Before each request goes out it records what the window shows and a copy of the paint counts,
// then hands the request to the fake layer unchanged.
class WatchingSocketLayer : public FakeSocketLayer {
public:
    explicit WatchingSocketLayer(TestMonitorDlg& dlg) : m_dlg(dlg) {}

    int SendTo(SOCKET s, std::span<const BYTE> data, const SocketAddress& to) override {
        const auto* bar = qobject_cast<QProgressBar*>(m_dlg.m_progress.GetWidget());
        sightings.push_back({m_dlg.m_progress.GetPos(), bar ? bar->value() : -1,
                             bar ? bar->maximum() : -1, m_dlg.m_staticStatus.GetWindowText()});
        paintsAtSend.push_back(paints.counts);
        return FakeSocketLayer::SendTo(s, data, to);
    }

    std::vector<Sighting> sightings;
    PaintCounter paints;
    std::vector<std::map<QObject*, int>> paintsAtSend;

private:
    TestMonitorDlg& m_dlg;
};

class MonitorPingTest : public testing::Test {
protected:
    void SetUp() override {
        ResetSettingsPathForTesting();
        WSASetLastError(0);
    }
    void TearDown() override { dlg.DestroyForTesting(); }

    // Opens the window on a settings file holding the hosts.
    void OpenWithHosts(const std::vector<std::string>& hosts) {
        // The file holds COUNT and then KELMAR1 to KELMARn. Host texts are written as CP932 bytes,
        // the encoding the settings file is read in.
        std::string ini = "[KELMAR32]\nCOUNT=" + std::to_string(hosts.size()) + "\n";
        for (std::size_t i = 0; i < hosts.size(); ++i)
            ini += "KELMAR" + std::to_string(i + 1) + "=" + Utf8ToCp932(hosts[i]) + "\n";
        WriteFileBytes(dir.File("KELMAR32.INI"), ini);
        dlg.CreateForTesting();
        ASSERT_NE(dlg.GetWidget(), nullptr);
    }
    QProgressBar* Bar() { return qobject_cast<QProgressBar*>(dlg.m_progress.GetWidget()); }

    ScopedTempDir dir;
    MessageBoxRecorder boxes;
    TestMonitorDlg dlg;
    // Declared after dlg, so dlg is built before net holds a reference to it and is destroyed
    // after net.
    WatchingSocketLayer net{dlg};
};

TEST_F(MonitorPingTest, EmptyHostListLeavesResultsAndBarAsTheyAre) {
    // With no hosts nothing is cleared or reset and no socket is opened; the earlier line and the
    // bar at 3 of 5 stay as they were.
    OpenWithHosts({});
    dlg.m_listResults.AddString("earlier\t");
    dlg.m_progress.SetRange(0, 5);
    dlg.m_progress.SetPos(3);
    ClickButton(dlg.m_btnPing);
    EXPECT_EQ(dlg.Results(), Lines{"earlier\t"});
    EXPECT_EQ(dlg.m_progress.GetPos(), 3);
    EXPECT_EQ(Bar()->value(), 3);
    EXPECT_EQ(Bar()->maximum(), 5);
    EXPECT_EQ(net.SocketsOpened(), 0);
}

TEST_F(MonitorPingTest, ThreeHostsMoveTheBarZeroOneTwoOfThreeThenBackToZero) {
    for (const char* host : {"192.0.2.1", "192.0.2.2", "192.0.2.3"}) net.Answers(host);
    OpenWithHosts({"192.0.2.1", "192.0.2.2", "192.0.2.3"});
    ClickButton(dlg.m_btnPing);
    // Three hosts with four requests each give 12 sightings, and i / 4 is the host's index.
    // Sightings 4 to 7 show pos 1 of 3, the count of hosts finished before the current one. After
    // the run pos goes back to 0 while the maximum stays 3.
    ASSERT_EQ(net.sightings.size(), 12U);
    for (std::size_t i = 0; i < net.sightings.size(); ++i) {
        const Sighting& s = net.sightings[i];
        const int host = static_cast<int>(i / 4);
        EXPECT_EQ(s.pos, host) << i;
        EXPECT_EQ(s.barValue, host) << i;
        EXPECT_EQ(s.barMaximum, 3) << i;
    }
    EXPECT_EQ(dlg.m_progress.GetPos(), 0);
    EXPECT_EQ(Bar()->value(), 0);
    EXPECT_EQ(Bar()->minimum(), 0);
    EXPECT_EQ(Bar()->maximum(), 3);
}

TEST_F(MonitorPingTest, ResultsAreClearedAndEachHostsLinesFollowInListOrder) {
    // The fake layer takes the TTL before the time here: 128 and 10 show up as "10ms" and TTL 128,
    // so AnsweringHost gets them in the other order.
    net.Answers("192.0.2.1", 128, 10);
    net.Silent("192.0.2.2");
    OpenWithHosts({"192.0.2.1", "192.0.2.2"});
    dlg.m_listResults.AddString("earlier\t");
    dlg.m_bPingOK = 1;
    ClickButton(dlg.m_btnPing);
    EXPECT_EQ(dlg.Results(), AnsweringHost("192.0.2.1", 10, 128) + SilentHost("192.0.2.2"));
    EXPECT_EQ(dlg.m_staticBanner.GetWindowText(), "192.0.2.2 [192.0.2.2] : 32 bytes of data \t");
    EXPECT_EQ(dlg.m_bPingOK, 0);  // the silent host's error line
}

TEST_F(MonitorPingTest, RunNeitherSetsNorReadsTheFlag) {
    net.Answers("192.0.2.1");
    OpenWithHosts({"192.0.2.1"});
    dlg.m_bPingOK = 5;
    ClickButton(dlg.m_btnPing);
    EXPECT_EQ(dlg.m_bPingOK, 5);
    // With no figures given, the fake answers in 0 ms with TTL 64.
    EXPECT_EQ(dlg.Results(), AnsweringHost("192.0.2.1", 0, 64));
}

TEST_F(MonitorPingTest, StatusLineNamesEachHostWhileItRunsAndIsRestoredAfter) {
    net.Answers("192.0.2.1");
    net.Answers("192.0.2.2");
    OpenWithHosts({"192.0.2.1", "192.0.2.2"});
    dlg.m_staticStatus.SetWindowText("before");
    ClickButton(dlg.m_btnPing);
    // Two hosts make 8 requests; sighting 7 is the second host's last one.
    ASSERT_EQ(net.sightings.size(), 8U);
    EXPECT_EQ(net.sightings[0].status, "Now Pinging 192.0.2.1");
    EXPECT_EQ(net.sightings[7].status, "Now Pinging 192.0.2.2");
    EXPECT_EQ(dlg.m_staticStatus.GetWindowText(), "before");
}

// The run holds the thread (no message loop runs), yet the results list,
// the status line and the bar are painted as they change.
TEST_F(MonitorPingTest, WhatChangesIsPaintedWhileTheRunHoldsTheThread) {
    net.Answers("192.0.2.1");
    net.Answers("192.0.2.2");
    OpenWithHosts({"192.0.2.1", "192.0.2.2"});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.GetWidget()));
    QWidget* list = dynamic_cast<ListBoxWidget*>(dlg.m_listResults.GetWidget())->viewport();
    QWidget* status = dlg.m_staticStatus.GetWidget();
    QWidget* bar = dlg.m_progress.GetWidget();
    for (QWidget* w : {list, status, bar}) net.paints.Watch(w);
    ClickButton(dlg.m_btnPing);
    ASSERT_EQ(net.paintsAtSend.size(), 8U);
    // Index 0 is the first host's first request and index 4 is the second host's first, so the
    // counts must grow between the two hosts, not only before the first.
    const auto& firstHost = net.paintsAtSend[0];
    const auto& secondHost = net.paintsAtSend[4];
    for (QWidget* w : {list, status, bar}) {
        EXPECT_GT(firstHost.at(w), 0) << w->metaObject()->className();
        EXPECT_GT(secondHost.at(w), firstHost.at(w)) << w->metaObject()->className();
    }
}

TEST_F(MonitorPingTest, UnresolvableMiddleHostStandsBetweenItsNeighboursAndTheRunGoesOn) {
    net.Answers("192.0.2.1");
    net.Answers("192.0.2.3");
    OpenWithHosts({"192.0.2.1", "nowhere.invalid", "192.0.2.3"});
    ClickButton(dlg.m_btnPing);
    // A name that doesn't resolve adds only its error line, with code 11001 and embedded newlines.
    // It gets no empty line, banner or separator, and the next host is still probed four times.
    // The socket counts equal the three hosts, with every opened socket closed again.
    EXPECT_EQ(dlg.Results(), AnsweringHost("192.0.2.1", 0, 64) +
                                 Lines{"ERR \nHost not found: nowhere.invalid\n [11001]\t"} +
                                 AnsweringHost("192.0.2.3", 0, 64));
    EXPECT_EQ(net.ProbesTo("192.0.2.3"), 4);
    EXPECT_EQ(net.SocketsOpened(), 3);
    EXPECT_EQ(net.SocketsClosed(), 3);
    EXPECT_EQ(net.ResolveQueries(), (Lines{"192.0.2.1", "nowhere.invalid", "192.0.2.3"}));
}

TEST_F(MonitorPingTest, NameWithAliasGetsItsAliasLineAfterTheEmptyLine) {
    net.AddName("gw.example", "192.0.2.7", {"gw"});
    net.Answers("192.0.2.7", 64, 3);
    OpenWithHosts({"gw.example"});
    ClickButton(dlg.m_btnPing);
    const Lines lines = dlg.Results();
    // Eight lines: empty, alias, banner, four replies, separator. The banner carries the name as
    // typed, with the resolved address in brackets.
    ASSERT_EQ(lines.size(), 8U);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "Alias : gw \t");
    EXPECT_EQ(lines[2], "gw.example [192.0.2.7] : 32 bytes of data \t");
    EXPECT_EQ(lines[3], "192.0.2.7\t32\t3ms\t64\t");
    EXPECT_EQ(lines[7], kSeparator);
}

struct BadHostCase {
    const char* name;
    std::string host;
    // The text the resolver should receive after the host is cut to 255 CP932 bytes; shorter texts
    // pass through whole.
    std::string query;  // what the probe asks the resolver
};

// Lets the test output show the case name in place of the host's raw bytes.
void PrintTo(const BadHostCase& c, std::ostream* os) {
    *os << c.name;
}

// The 300-character case is cut to 255. In the Japanese case 128 characters would need 256 bytes,
// so the cut falls back to 127 characters, 254 bytes, on a character boundary.
const BadHostCase kBadHosts[] = {
    {"Empty", "", ""},
    {"WithSpaces", "host with spaces", "host with spaces"},
    {"Japanese", "監視サーバー", "監視サーバー"},
    {"Of255Characters", std::string(255, 'a'), std::string(255, 'a')},
    {"Of300Characters", std::string(300, 'b'), std::string(255, 'b')},
    // 200 characters of two CP932 bytes each: 127 of them fit 255 bytes.
    {"Of200JapaneseCharacters",
     [] {
         std::string s;
         for (int i = 0; i < 200; ++i) s += "あ";
         return s;
     }(),
     [] {
         std::string s;
         for (int i = 0; i < 127; ++i) s += "あ";
         return s;
     }()},
};

class MonitorBadHostTest : public MonitorPingTest,
                           public testing::WithParamInterface<BadHostCase> {};

// Each unresolvable text yields its one error line, cut to the 79 bytes of
// its buffer on a character boundary, with its code and tab intact.
TEST_P(MonitorBadHostTest, GivesOneNotFoundLineCutToItsBuffer) {
    OpenWithHosts({});
    // Added straight to the host list after opening, so empty and oversized texts reach the run
    // without passing through the settings file.
    dlg.m_listHosts.AddString(GetParam().host);
    ClickButton(dlg.m_btnPing);
    EXPECT_EQ(net.ResolveQueries(), Lines{GetParam().query});
    const Lines lines = dlg.Results();
    ASSERT_EQ(lines.size(), 1U);
    const std::string& line = lines[0];
    EXPECT_TRUE(line.starts_with("ERR \nHost not found: ")) << line;
    EXPECT_TRUE(line.ends_with(" [11001]\t")) << line;
    EXPECT_TRUE(IsValidUtf8(line));
    // The 79-byte limit is counted in CP932 bytes, not in the UTF-8 bytes the test holds.
    EXPECT_LE(Utf8ToCp932(line).size(), 79U);
    EXPECT_EQ(net.SocketsOpen(), 0);
    // No socket is left open, and the status line still shows the text it had when created.
    EXPECT_EQ(dlg.m_staticStatus.GetWindowText(), "Static");
}

INSTANTIATE_TEST_SUITE_P(Hosts, MonitorBadHostTest, testing::ValuesIn(kBadHosts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MonitorPingTest, LongResolvableNameAndAliasAreCutToTheLineBuffer) {
    std::string name;
    // 127 two-byte CP932 characters make 254 bytes, so the banner built around this name must be
    // cut.
    for (int i = 0; i < 127; ++i) name += "ホ";
    const std::string alias(300, 'z');
    net.AddName(name, "192.0.2.8", {alias});
    net.Silent("192.0.2.8");
    OpenWithHosts({});
    dlg.m_listHosts.AddString(name);
    ClickButton(dlg.m_btnPing);
    const Lines lines = dlg.Results();
    // Five lines: empty, alias, banner, the timeout line and the separator.
    ASSERT_EQ(lines.size(), 5U);
    const std::string& aliasLine = lines[1];
    const std::string& banner = lines[2];
    EXPECT_TRUE(aliasLine.starts_with("Alias : zzz"));
    EXPECT_TRUE(aliasLine.ends_with(" \t"));
    // The alias is plain ASCII, so its 255 UTF-8 bytes are also 255 CP932 bytes.
    EXPECT_EQ(aliasLine.size(), 255U);
    EXPECT_TRUE(banner.ends_with(" [192.0.2.8] : 32 bytes of data \t")) << banner;
    EXPECT_TRUE(banner.starts_with("ホホ"));
    EXPECT_TRUE(IsValidUtf8(banner));
    EXPECT_LE(Utf8ToCp932(banner).size(), 255U);
    // Cutting on a two-byte character boundary can leave one byte of the 255 unused, hence the
    // range 254 to 255.
    EXPECT_GE(Utf8ToCp932(banner).size(), 254U);
    // The banner control shows the same cut text as the results line.
    EXPECT_EQ(dlg.m_staticBanner.GetWindowText(), banner);
}

}  // namespace
