// Host list editing in the monitor window: adding through the address
// dialog, deleting, and the probe of a selected host with its question.
// Every edit is checked in the settings file as well as on screen.
#include <gtest/gtest.h>

#include <QWidget>
#include <algorithm>

#include "ping/ProbeLines.h"
#include "platform/base/Clock.h"
#include "res/Resource.h"
#include "schedule/ScheduleRules.h"
#include "settings/SettingsFile.h"
#include "tests/address/SweepTestSupport.h"
#include "tests/support/LocalTime.h"
#include "tests/uisupport/UiTestSupport.h"

namespace {

using Lines = std::vector<std::string>;

// Exact text of the box that the delete button shows when no host is selected; the test compares
// it byte for byte, so a change to the window's wording must be copied here.
const std::string kNoSelectionMessage = "削除するネットワークアドレスが指定されていません";
// The question shown after a selected host's probe fails; the embedded newline splits it into the
// two lines that the box must show.
const std::string kRemoveQuestion =
    "このネットワークアドレスはエラーを発生しました。\nこのアドレスをリストから削除しますか?";
const std::string kRemoveCaption = "ＰＩＮＧエラー";

// A settings file of the platform's kind with these host entries.
std::string IniWithHosts(const Lines& hosts) {
    // Builds the settings text with CRLF endings, COUNT set to the number of hosts, and keys
    // numbered from 1; for example {"a","b"} gives COUNT=2, KELMAR1=a, KELMAR2=b, while an empty
    // list gives COUNT=0 and no entries.
    std::string ini = "[KELMAR32]\r\nTIMER=15\r\nCOUNT=" + std::to_string(hosts.size()) + "\r\n";
    for (std::size_t i = 0; i < hosts.size(); ++i)
        ini += "KELMAR" + std::to_string(i + 1) + "=" + hosts[i] + "\r\n";
    return ini;
}

// A prefix test, since rfind from position 0 can only match at the start; an empty list gives
// false.
bool HasLineStartingWith(const Lines& lines, const std::string& head) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.rfind(head, 0) == 0; });
}

class HostListTest : public testing::Test {
protected:
    void SetUp() override { ResetSettingsPathForTesting(); }
    // TearDown runs before the members are destroyed, so the window goes away while the folder,
    // the recorder and the fake network still exist.
    void TearDown() override { dlg.DestroyForTesting(); }

    // The file is written before the window is created, because each test expects the new window
    // to list exactly these hosts.
    void Open(const Lines& hosts) {
        WriteFileBytes(dir.File("KELMAR32.INI"), IniWithHosts(hosts));
        dlg.CreateForTesting();
    }
    // Raw bytes, so comparisons see the CRLF endings and the stored encoding unchanged.
    std::string File() const { return ReadFileBytes(dir.File("KELMAR32.INI")); }
    // Runs the add button with the name field set to text, ended by button.
    void AddThroughDialog(const std::string& text, int button = IDOK) {
        // Registered before the click and run while the add button's dialog is open: it checks the
        // title, fills the name field, then ends the dialog with the chosen button.
        WhenAddressDialogRuns([text, button](CAddressDlg& address) {
            EXPECT_EQ(address.GetWindowText(), "アドレスの入力");
            ControlOf<CEdit> name(address, IDC_NAME);
            name.SetWindowText(text);
            ControlOf<CButton> end(address, button);
            ClickButton(end);
        });
        ClickButton(dlg.m_btnAdd);
    }
    // The probes a host got from the monitor window (four echoes each).
    int MonitorProbesOf(const std::string& host) const { return net.ProbesTo(host) / 4; }

    // Members are destroyed in reverse order, so dlg goes first and the temporary folder last.
    ScopedTempDir dir;
    // Records every message box and answers each one from boxes.answers in order.
    MessageBoxRecorder boxes;
    SweepNet net;
    TestMonitorDlg dlg;
};

struct AddCase {
    const char* name;
    std::string typed;
    Lines listAfter;
    std::string stored;  // entry 2 as the file holds it (UTF-8)
};

class HostAddTest : public HostListTest, public testing::WithParamInterface<AddCase> {};

// Appended as typed, unchecked; the list is a fresh load of the file, whose
// rules (255 bytes, blanks trimmed, empty entries skipped) apply on reading back.
TEST_P(HostAddTest, AppendsEntryAndReloads) {
    const AddCase& c = GetParam();
    Open({"10.0.0.1"});
    // The add button reopens the settings, so the list checked next is what the file yields on
    // reading.
    AddThroughDialog(c.typed);
    EXPECT_EQ(dlg.Hosts(), c.listAfter);
    // COUNT rises to 2 even for an empty or blank entry, which the reload then skips.
    EXPECT_EQ(ReadSetting(kKeyCount, ""), "2");
    // The raw file must hold the entry exactly as typed, with no trimming and no length limit.
    EXPECT_NE(File().find("KELMAR2=" + c.stored + "\r\n"), std::string::npos) << File();
    EXPECT_EQ(dlg.m_listHosts.GetCurSel(), LB_ERR);
    // Adding a host must not probe it.
    EXPECT_TRUE(net.Sends().empty());
}

// Empty and BlanksOnly store an entry that reading drops, so the list keeps one host. Overlong
// stores all 300 bytes, and reading cuts them to 255.
const AddCase kAdds[] = {
    {"Name", "host.example", {"10.0.0.1", "host.example"}, "host.example"},
    {"Empty", "", {"10.0.0.1"}, ""},
    {"Duplicate", "10.0.0.1", {"10.0.0.1", "10.0.0.1"}, "10.0.0.1"},
    // The file keeps the blanks; reading it back trims them.
    {"Blanks", "  spaced  ", {"10.0.0.1", "spaced"}, "  spaced  "},
    {"BlanksOnly", "   ", {"10.0.0.1"}, "   "},
    {"Overlong", std::string(300, 'a'), {"10.0.0.1", std::string(255, 'a')}, std::string(300, 'a')},
};

// Each case is named after its name field, so the generated tests read like
// Adds/HostAddTest.Blanks.
INSTANTIATE_TEST_SUITE_P(Adds, HostAddTest, testing::ValuesIn(kAdds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostListTest, AddJapaneseNameStoresItInCodePage932) {
    Open({});
    // The list and the loader give UTF-8 back, while the file holds the name in code page 932
    // bytes.
    AddThroughDialog("監視サーバ");
    EXPECT_EQ(dlg.Hosts(), Lines{"監視サーバ"});
    EXPECT_EQ(LoadHostEntries(), Lines{"監視サーバ"});
    EXPECT_NE(File().find("KELMAR1=\x8a\xc4\x8e\x8b\x83\x54\x81\x5b\x83\x6f\r\n"),
              std::string::npos);
}

TEST_F(HostListTest, CancelledAddChangesNothing) {
    Open({"10.0.0.1"});
    const std::string before = File();
    // Cancel must leave the file identical byte for byte.
    AddThroughDialog("host.example", IDCANCEL);
    EXPECT_EQ(File(), before);
    EXPECT_EQ(dlg.Hosts(), Lines{"10.0.0.1"});
}

TEST_F(HostListTest, DeleteWithoutSelectionOnlyTellsSo) {
    Open({"10.0.0.1"});
    const std::string before = File();
    ClickButton(dlg.m_btnDelete);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, kNoSelectionMessage);
    EXPECT_EQ(boxes.boxes[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(File(), before);
    EXPECT_EQ(dlg.Hosts(), Lines{"10.0.0.1"});
}

struct DeleteCase {
    const char* name;
    Lines stored;
    int selected;
    Lines listAfter;
};

class HostDeleteTest : public HostListTest, public testing::WithParamInterface<DeleteCase> {};

// Every entry equal to the selected text goes; COUNT stays; the results
// list keeps what the selection's probe wrote.
TEST_P(HostDeleteTest, RemovesEveryEqualEntry) {
    const DeleteCase& c = GetParam();
    // Every stored host answers, so selecting one fills the results without raising the removal
    // question.
    for (const std::string& host : c.stored) net.Answers(host);
    Open(c.stored);
    SelectListItem(dlg.m_listHosts, c.selected);
    const Lines results = dlg.Results();
    // The results must not be empty before the delete, so that the equality check after it shows
    // they were kept.
    ASSERT_FALSE(results.empty());
    ClickButton(dlg.m_btnDelete);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(dlg.Hosts(), c.listAfter);
    EXPECT_EQ(LoadHostEntries(), c.listAfter);
    // COUNT is not lowered: in StoredTwice three entries were stored and two removed, yet COUNT
    // stays 3.
    EXPECT_EQ(ReadSetting(kKeyCount, ""), std::to_string(c.stored.size()));
    EXPECT_EQ(dlg.Results(), results);
    EXPECT_EQ(dlg.m_listHosts.GetCurSel(), LB_ERR);
}

const DeleteCase kDeletes[] = {
    {"One", {"10.0.0.1", "10.0.0.2"}, 0, {"10.0.0.2"}},
    {"StoredTwice", {"10.0.0.1", "10.0.0.2", "10.0.0.1"}, 2, {"10.0.0.2"}},
    {"PrefixOfAnother", {"10.0.0.1", "10.0.0.10"}, 0, {"10.0.0.10"}},
    {"LongerThanPrefix", {"10.0.0.1", "10.0.0.10"}, 1, {"10.0.0.1"}},
};

INSTANTIATE_TEST_SUITE_P(Deletes, HostDeleteTest, testing::ValuesIn(kDeletes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostListTest, SelectingAnAnsweringHostShowsItsLinesAndAsksNothing) {
    // The two values come back in ResultLine in swapped order, as (3, 64).
    net.Answers("10.0.0.2", 64, 3);
    Open({"10.0.0.1", "10.0.0.2"});
    // A stale line that must vanish: seven lines with no "old line" means the selection replaced
    // the results instead of adding to them.
    dlg.m_listResults.AddString("old line\t");
    SelectListItem(dlg.m_listHosts, 1);
    const Lines results = dlg.Results();
    ASSERT_EQ(results.size(), 7u);  // empty, banner, four answers, separator
    EXPECT_EQ(results[1], BannerLine("10.0.0.2", Ipv4("10.0.0.2")));
    EXPECT_EQ(results[2], ResultLine(Ipv4("10.0.0.2"), 3, 64));
    EXPECT_EQ(results[6], SeparatorLine());
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(dlg.m_bPingOK, 1);
    // Only the selected host is probed.
    EXPECT_EQ(MonitorProbesOf("10.0.0.1"), 0);
}

struct FailCase {
    const char* name;
    const char* host;
    const char* errorHead;  // the start of its error line
    int answer;
};

class HostFailTest : public HostListTest, public testing::WithParamInterface<FailCase> {};

// The question: its text in two lines, OK and Cancel with OK the default,
// no icon, owned by the monitor window. OK removes the host, Cancel keeps
// it; the error line stays either way.
TEST_P(HostFailTest, AsksAndRemovesOnlyOnOk) {
    const FailCase& c = GetParam();
    // Only the first host answers, so the middle host either stays silent or cannot be resolved.
    net.Answers("10.0.0.1");
    Open({"10.0.0.1", c.host, "10.0.0.3"});
    // The answer that the one expected box will receive.
    boxes.answers.push_back(c.answer);
    SelectListItem(dlg.m_listHosts, 1);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    const MessageBoxRequest& box = boxes.boxes[0];
    EXPECT_EQ(box.text, kRemoveQuestion);
    EXPECT_EQ(box.caption, kRemoveCaption);
    EXPECT_EQ(box.type, MB_OKCANCEL | MB_DEFBUTTON1);
    EXPECT_EQ(box.owner, static_cast<void*>(dlg.GetWidget()));
    EXPECT_TRUE(HasLineStartingWith(dlg.Results(), c.errorHead)) << c.errorHead;
    EXPECT_EQ(dlg.m_bPingOK, 0);
    // OK removes the host and clears the selection; Cancel keeps both the host and its selection
    // at index 1.
    if (c.answer == IDOK) {
        EXPECT_EQ(dlg.Hosts(), (Lines{"10.0.0.1", "10.0.0.3"}));
        EXPECT_EQ(LoadHostEntries(), (Lines{"10.0.0.1", "10.0.0.3"}));
        EXPECT_EQ(dlg.m_listHosts.GetCurSel(), LB_ERR);
    } else {
        EXPECT_EQ(dlg.Hosts(), (Lines{"10.0.0.1", c.host, "10.0.0.3"}));
        EXPECT_EQ(LoadHostEntries(), (Lines{"10.0.0.1", c.host, "10.0.0.3"}));
        EXPECT_EQ(dlg.m_listHosts.GetCurSel(), 1);
    }
}

const FailCase kFails[] = {
    {"SilentOk", "10.0.0.2", "ERR TimeOut", IDOK},
    {"SilentCancel", "10.0.0.2", "ERR TimeOut", IDCANCEL},
    {"UnresolvableOk", "nohost.invalid", "ERR \nHost not found: nohost.invalid", IDOK},
    {"UnresolvableCancel", "nohost.invalid", "ERR \nHost not found: nohost.invalid", IDCANCEL},
};

INSTANTIATE_TEST_SUITE_P(Fails, HostFailTest, testing::ValuesIn(kFails),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostListTest, AfterRemovalTheNextSelectionProbesTheNewHost) {
    net.Answers("10.0.0.3");
    Open({"10.0.0.2", "10.0.0.3"});
    boxes.answers.push_back(IDOK);
    SelectListItem(dlg.m_listHosts, 0);
    ASSERT_EQ(dlg.Hosts(), Lines{"10.0.0.3"});
    SelectListItem(dlg.m_listHosts, 0);
    EXPECT_EQ(MonitorProbesOf("10.0.0.3"), 1);
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

// One probe per move; a key that does not move the selection probes nothing.
TEST_F(HostListTest, ArrowKeysProbeOncePerMove) {
    const Lines hosts = {"10.0.0.1", "10.0.0.2", "10.0.0.3"};
    for (const std::string& host : hosts) net.Answers(host);
    Open(hosts);
    SelectListItem(dlg.m_listHosts, 0);
    QWidget* list = dlg.m_listHosts.GetWidget();
    PressKey(list, Qt::Key_Down);
    PressKey(list, Qt::Key_Down);
    PressKey(list, Qt::Key_Down);  // already at the last
    PressKey(list, Qt::Key_Up);
    EXPECT_EQ(MonitorProbesOf("10.0.0.1"), 1);
    EXPECT_EQ(MonitorProbesOf("10.0.0.2"), 2);
    EXPECT_EQ(MonitorProbesOf("10.0.0.3"), 1);
    EXPECT_EQ(dlg.m_listHosts.GetCurSel(), 1);
}

// The schedule timer keeps ticking inside the address dialog and its sweep
// and inside the question: each tick runs a whole check there.
class HostListTickTest : public HostListTest {
protected:
    void SetUp() override {
        HostListTest::SetUp();
        // A fixed clock, so the status line's timestamp is known in advance.
        SetLocalTimeForTesting([] { return LocalTime(2024, 5, 6, 7, 8, 9); });
    }
    void TearDown() override {
        // The clock seam is cleared before the base teardown destroys the window.
        SetLocalTimeForTesting(nullptr);
        HostListTest::TearDown();
    }
    void SwitchScheduleOn() {
        ClickButton(dlg.m_checkSchedule);
        // Clicking the check box must start the schedule timer; without it, FireTimerForTesting
        // would have nothing to fire.
        ASSERT_TRUE(FindTimerForTesting(&dlg, kScheduleTimerId, nullptr));
    }
};

TEST_F(HostListTickTest, TickDuringSweepRunsAWholeCheckAndTheSweepGoesOn) {
    net.Answers("10.9.9.9");
    net.Answers("192.168.1.252");
    Open({"10.9.9.9"});
    SwitchScheduleOn();
    // The hook fires the timer while .251 is being probed, so a whole check runs inside the sweep.
    net.OnProbeOf("192.168.1.251", [&] { FireTimerForTesting(&dlg, kScheduleTimerId); });
    WhenAddressDialogRuns([](CAddressDlg& address) {
        ControlOf<CIPAddressCtrl> range(address, IDC_RANGE);
        range.SetAddress(MAKEIPADDRESS(192, 168, 1, 250));
        ControlOf<CButton> search(address, IDC_SEARCH);
        ClickButton(search);
        ControlOf<CListBox> found(address, IDC_FOUND_LIST);
        ASSERT_EQ(found.GetCount(), 1);
        // The double-click is posted, and ProcessEventsFor(0) delivers it so the found address is
        // taken.
        PostListDoubleClick(found, 0);
        ProcessEventsFor(0);
    });
    ClickButton(dlg.m_btnAdd);
    const Lines expected = {"192.168.1.250", "192.168.1.251", "10.9.9.9",
                            "10.9.9.9",      "10.9.9.9",      "10.9.9.9",
                            "192.168.1.252", "192.168.1.253", "192.168.1.254"};
    EXPECT_EQ(net.Probed(), expected);
    const Lines results = dlg.Results();
    ASSERT_EQ(results.size(), 7u);
    EXPECT_EQ(results[1], BannerLine("10.9.9.9", Ipv4("10.9.9.9")));
    EXPECT_EQ(dlg.m_staticStatus.GetWindowText(), "自動PING:2024/05/06 07:08:09");
    EXPECT_EQ(dlg.Hosts(), (Lines{"10.9.9.9", "192.168.1.252"}));
}

TEST_F(HostListTickTest, TickDuringQuestionRefillsTheResults) {
    net.Answers("10.9.9.9");
    Open({"10.9.9.9", "10.0.0.2"});
    SwitchScheduleOn();
    // The timer fires while the question is open, so the check runs before Cancel is given.
    boxes.onBox = [&](const MessageBoxRequest&) {
        FireTimerForTesting(&dlg, kScheduleTimerId);
        ProcessEventsFor(0);
    };
    boxes.answers.push_back(IDCANCEL);
    SelectListItem(dlg.m_listHosts, 1);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    const Lines results = dlg.Results();
    EXPECT_EQ(results[1], BannerLine("10.9.9.9", Ipv4("10.9.9.9")));
    EXPECT_TRUE(HasLineStartingWith(results, "ERR TimeOut"));
    EXPECT_EQ(dlg.m_staticStatus.GetWindowText(),
              "自動PING:2024/05/06 07:08:09 <--- ERROR Found!!! --->");
    EXPECT_EQ(dlg.Hosts(), (Lines{"10.9.9.9", "10.0.0.2"}));
}

}  // namespace
