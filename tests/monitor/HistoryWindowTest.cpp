// The history window over a history file made here, and the monitor window
// keeping its checks: the window's figures, chart, outage list, host choices
// and CSV through the file chooser; the host list's menu that opens it on the
// host under the pointer; the metrics file after a ping run; what the status
// line says of a damaged history file; HISTORY=0.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "history/HistoryDatabase.h"
#include "history/HistoryNotices.h"
#include "monitor/HistoryDlg.h"
#include "monitor/HistoryObserver.h"
#include "platform/store/Files.h"
#include "platform/text/Cp932.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/qt/ListBoxWidget.h"
#include "platform/ui/qt/WidgetLink.h"
#include "res/Resource.h"
#include "settings/SettingsFile.h"
#include "tests/history/HistoryTestSupport.h"
#include "tests/support/FakeSocketLayer.h"
#include "tests/uisupport/PopupMenuRecorder.h"
#include "tests/uisupport/UiTestSupport.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Used both to date the probes written in SetUp and as the dialog's clock, so the last-day range
// covers exactly the probes written.
constexpr std::int64_t kNow = 1797126446;  // 2026-12-13T01:47:26Z

// Makes the dialog's protected controls reachable so tests can read their text and choose in them.
class TestHistoryDlg : public CHistoryDlg {
public:
    using CHistoryDlg::CHistoryDlg;
    using CHistoryDlg::m_btnExport;
    using CHistoryDlg::m_comboHost;
    using CHistoryDlg::m_comboRange;
    using CHistoryDlg::m_listOutages;
    using CHistoryDlg::m_staticChart;
    using CHistoryDlg::m_staticDay;
    using CHistoryDlg::m_staticMonth;
    using CHistoryDlg::m_staticNote;
    using CHistoryDlg::m_staticWeek;
};

std::vector<std::string> Lines(const CListBox& list) {
    std::vector<std::string> lines;
    // A negative count is clamped to 0 before the cast so it cannot wrap to a huge reservation.
    lines.reserve(static_cast<std::size_t>(std::max(list.GetCount(), 0)));
    for (int i = 0; i < list.GetCount(); ++i) lines.push_back(list.GetText(i));
    return lines;
}

std::vector<std::string> Items(CComboBox& combo) {
    std::vector<std::string> items;
    auto* box = qobject_cast<QComboBox*>(combo.GetWidget());
    // A control that is not a combo box yields an empty list rather than a crash.
    for (int i = 0; box && i < box->count(); ++i) items.push_back(box->itemText(i).toStdString());
    return items;
}

// Chooses item index of the combo as the operator does: with its notification.
void Choose(CComboBox& combo, int index) {
    auto* box = qobject_cast<QComboBox*>(combo.GetWidget());
    box->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, which Qt emits only for a user's choice, so
    // it is emitted here to run the dialog's handler.
    emit box->activated(index);
}

// Pixels of the colour in the control as it paints now.
int PixelsOf(CWnd& control, QRgb colour) {
    // The widget is rendered now and converted to RGB32 so each pixel has full alpha like qRgb.
    // Only exact colour matches count, so blended edge pixels are not counted.
    const QImage image =
        control.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == colour ? 1 : 0;
    return count;
}

// The tests expect losses and round-trip times to be painted in exactly these colours.
constexpr QRgb kLossColour = qRgb(224, 72, 72);
constexpr QRgb kRttColour = qRgb(0, 0, 160);

class HistoryDlgTest : public testing::Test {
protected:
    void SetUp() override {
        CHistoryDatabase writer(path);
        ASSERT_EQ(writer.Open(kNow).status, StoreStatus::kOk);
        HistoryBatch batch;
        // A day of checks every ten minutes: "up" answers in 3 ms; "down"
        // stopped answering two hours ago; "gone" is no longer in the list.
        for (int step = 144; step >= 0; --step) {
            // Steps 144 down to 0 give 145 probes per host, from 86400 s before kNow up to kNow.
            const std::int64_t t = kNow - std::int64_t{step} * 600;
            batch.probes.push_back(Probe("up", t, 4, 3));
            // For "down", steps 11 to 0 are the lost ones, so the first loss is 11 × 600 = 6600 s,
            // or 1 h 50 min, before kNow.
            batch.probes.push_back(Probe("down", t, step < 12 ? 0 : 4, 5));
        }
        // One probe for a host missing from the window's list, so the host choices can show hosts
        // that only the history knows.
        batch.probes.push_back(Probe("gone", kNow - 3000, 4));
        ASSERT_EQ(writer.Append(batch), StoreStatus::kOk);
    }
    void TearDown() override { dlg->DestroyForTesting(); }

    // The window's list is up, down and new. The optional host preselects a choice, and the clock
    // always returns kNow so figures and ranges do not depend on the real time.
    void Open(const std::string& historyPath, std::optional<std::string> host) {
        dlg = std::make_unique<TestHistoryDlg>(historyPath,
                                               std::vector<std::string>{"up", "down", "new"},
                                               std::move(host), [] { return kNow; });
        dlg->CreateForTesting();
        ASSERT_NE(dlg->GetWidget(), nullptr);
    }

    // Declared first so Tokyo time is set before anything else is built and outlives the dialog,
    // and the shown times are in that zone.
    const ScopedTimeZone tokyo{"Asia/Tokyo"};
    HistoryTempDir dir;
    std::string path = dir.File("history.sqlite3");
    MessageBoxRecorder boxes;
    std::unique_ptr<TestHistoryDlg> dlg;
};

TEST_F(HistoryDlgTest, OneHostShowsItsFiguresChartAndOutages) {
    Open(path, "down");
    EXPECT_EQ(dlg->GetWindowText(), "履歴");
    // Index 0 is the all-hosts choice and the list follows it, so "down" is index 2.
    EXPECT_EQ(dlg->m_comboHost.GetCurSel(), 2);
    // The last 12 probes lost, each sending one echo; the rest answered all four.
    EXPECT_EQ(dlg->m_staticDay.GetWindowText(), "97.8 %");
    // Every probe lies in the last day, so the month figure matches the day figure.
    EXPECT_EQ(dlg->m_staticMonth.GetWindowText(), "97.8 %");
    EXPECT_THAT(Lines(dlg->m_listOutages),
                ElementsAre("停止 2026/12/13 08:57:26  復旧 -  (1 時間 50 分)"));
    EXPECT_GT(PixelsOf(dlg->m_staticChart, kLossColour), 0);
    EXPECT_GT(PixelsOf(dlg->m_staticChart, kRttColour), 0);
    EXPECT_EQ(dlg->m_staticNote.GetWindowText(), "");
}

TEST_F(HistoryDlgTest, HostChoicesAreAllThenTheListThenThoseOnlyTheHistoryKnows) {
    Open(path, std::nullopt);
    EXPECT_THAT(Items(dlg->m_comboHost),
                ElementsAre("すべてのホスト", "up", "down", "new", "gone"));
    EXPECT_EQ(dlg->m_comboHost.GetCurSel(), 0);
    EXPECT_THAT(Items(dlg->m_comboRange), ElementsAre("24 時間", "7 日", "30 日", "1 年"));
    // With all hosts shown, each outage line starts with its host's name.
    EXPECT_THAT(Lines(dlg->m_listOutages),
                ElementsAre("down  停止 2026/12/13 08:57:26  復旧 -  (1 時間 50 分)"));
    Choose(dlg->m_comboHost, 1);
    EXPECT_EQ(dlg->m_staticDay.GetWindowText(), "100 %");
    EXPECT_EQ(PixelsOf(dlg->m_staticChart, kLossColour), 0);
    EXPECT_TRUE(Lines(dlg->m_listOutages).empty());
    // A host of the list with no probe yet has no figures.
    Choose(dlg->m_comboHost, 3);
    EXPECT_EQ(dlg->m_staticDay.GetWindowText(), "—");
}

TEST_F(HistoryDlgTest, HistoryOffSaysSoAndOffersNoExport) {
    // An empty history path is the HISTORY=0 case; the note says so and there is nothing to
    // export.
    Open("", "up");
    EXPECT_EQ(dlg->m_staticNote.GetWindowText(), "履歴を記録しない設定です (HISTORY=0)");
    EXPECT_FALSE(IsEnabled(dlg->m_btnExport));
    EXPECT_EQ(dlg->m_staticWeek.GetWindowText(), "—");
}

TEST_F(HistoryDlgTest, NoFileYetSaysSo) {
    Open(dir.File("none/history.sqlite3"), std::nullopt);
    EXPECT_EQ(dlg->m_staticNote.GetWindowText(), "履歴はまだありません");
    // Opening the window to read must not create the missing folder or file.
    EXPECT_FALSE(PathExists(dir.File("none/history.sqlite3")));
}

// The chooser offers a name; a name typed without an extension gets ".csv".
TEST_F(HistoryDlgTest, ExportWritesTheShownRangeWhereTheChooserSays) {
    std::vector<FileDialogRequest> requests;
    // The hook records each chooser request and answers a path with no extension.
    SetFileDialogHookForTesting([&](const FileDialogRequest& request) {
        requests.push_back(request);
        return std::optional<std::string>(dir.File("report"));
    });
    Open(path, "up");
    ClickButton(dlg->m_btnExport);
    // The hook is cleared at once so later tests get the normal chooser.
    SetFileDialogHookForTesting(nullptr);
    ASSERT_EQ(requests.size(), 1U);
    // A save chooser, not an open one. The offered name joins the host with the kNow date in
    // Tokyo.
    EXPECT_FALSE(requests[0].open);
    EXPECT_EQ(requests[0].initialPath, "kelmar-up-20261213.csv");
    const std::string csv = ReadFile(dir.File("report.csv"));
    EXPECT_THAT(csv, testing::StartsWith("\xEF\xBB\xBF時刻,ホスト"));
    // One header line plus the 145 probes of "up" in the 24-hour range shown.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 145);
    EXPECT_EQ(dlg->m_staticNote.GetWindowText(), "CSV に書き出しました");
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(HistoryDlgTest, CancelledChooserWritesNothing) {
    SetFileDialogHookForTesting([](const FileDialogRequest&) { return std::nullopt; });
    Open(path, "up");
    ClickButton(dlg->m_btnExport);
    SetFileDialogHookForTesting(nullptr);
    EXPECT_FALSE(PathExists(dir.File("report.csv")));
    // Cancelling the chooser writes no file and leaves the note empty.
    EXPECT_EQ(dlg->m_staticNote.GetWindowText(), "");
}

TEST_F(HistoryDlgTest, ExportThatFailsSaysSoInABox) {
    SetFileDialogHookForTesting([&](const FileDialogRequest&) {
        // The path runs through the database file as if it were a folder, so the CSV cannot be
        // created and the failure is shown in a box.
        return std::optional<std::string>(dir.File("history.sqlite3/report.csv"));
    });
    Open(path, "up");
    ClickButton(dlg->m_btnExport);
    SetFileDialogHookForTesting(nullptr);
    ASSERT_EQ(boxes.boxes.size(), 1U);
    EXPECT_THAT(boxes.boxes[0].text, testing::StartsWith("CSV ファイルを書けませんでした。"));
}

// The monitor window keeping its checks on the scripted network.
class MonitorHistoryTest : public testing::Test {
protected:
    void SetUp() override { ResetSettingsPathForTesting(); }
    void TearDown() override {
        dlg.DestroyForTesting();
        ResetSettingsPathForTesting();
    }

    void Start(const std::vector<std::string>& extra) {
        // KELMAR1 answers, as scripted below, and KELMAR2 stays silent. The settings file is
        // written in code page 932, as the window reads it.
        std::string ini = "[KELMAR32]\r\nCOUNT=2\r\nKELMAR1=192.0.2.2\r\nKELMAR2=192.0.2.1\r\n";
        for (const std::string& line : extra) ini += line + "\r\n";
        WriteFileBytes(dir.File("KELMAR32.INI"), Utf8ToCp932(ini));
        net.Answers("192.0.2.2");
        // Called before the window is created so the window keeps a history; Start then asserts
        // that it has one.
        dlg.KeepHistory();
        dlg.CreateForTesting();
        ASSERT_NE(dlg.History(), nullptr);
    }
    bool WaitForHistory() {
        CHistoryRecorder* recorder = dlg.History()->RecorderForTesting();
        // Writes go through a writer that is waited on here for up to 10000 before the file is
        // read. With history off there is no recorder and nothing to wait for.
        return recorder == nullptr || recorder->WriterForTesting().WaitIdleForTesting(10000);
    }
    // The host list's menu asked for with a right click on item index.
    void RightClickHost(int index) {
        auto* list = static_cast<ListBoxWidget*>(dlg.m_listHosts.GetWidget());
        // The item's rectangle is in viewport coordinates, so the global point is mapped through
        // the viewport, not the list.
        const QPoint at = list->ItemRect(index).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list, &event);
    }

    ScopedTempDir dir;
    FakeSocketLayer net;
    MessageBoxRecorder boxes;
    PopupMenuRecorder menus;
    TestMonitorDlg dlg;
};

// Each ping run is kept; the menu on the silent host opens its history,
// 0 %, and the other's shows 100 %; the metrics file holds both hosts.
TEST_F(MonitorHistoryTest, RunsAreKeptAndTheMenuOpensTheHistoryOfTheHostUnderThePointer) {
    // The history file's "state" folder does not exist yet. The metrics file is written in the
    // test folder after each full ping run.
    Start({"HISTORYDB=" + dir.File("state/h.sqlite3"), "METRICSDIR=" + dir.Path()});
    ClickButton(dlg.m_btnPing);
    ClickButton(dlg.m_btnPing);
    ASSERT_TRUE(WaitForHistory());
    const std::string metrics = ReadFile(dir.File("kelmar.prom"));
    // The answering host gets probe_success 1 and the silent one 0, each with its target and
    // ip_protocol labels.
    EXPECT_THAT(metrics, HasSubstr("probe_success{target=\"192.0.2.2\",ip_protocol=\"ip4\"} 1\n"));
    EXPECT_THAT(metrics, HasSubstr("probe_success{target=\"192.0.2.1\",ip_protocol=\"ip4\"} 0\n"));

    menus.choose = PopupMenuRecorder::Item("履歴(&H)...");
    std::vector<std::string> shown;
    // Runs inside the history window's modal loop, reads the host combo's text and the day label
    // whichever kind each control is, then closes the window.
    QTimer::singleShot(0, [&] {
        auto* history = dynamic_cast<CHistoryDlg*>(LinkedWindow(QApplication::activeModalWidget()));
        ASSERT_NE(history, nullptr) << "no history window runs";
        for (const int id : {IDC_HISTORY_HOST, IDC_HISTORY_DAY})
            if (auto* combo = qobject_cast<QComboBox*>(history->GetControlWidget(id)))
                shown.push_back(combo->currentText().toStdString());
            else if (auto* label = qobject_cast<QLabel*>(history->GetControlWidget(id)))
                shown.push_back(label->text().toStdString());
        history->EndDialog(IDCANCEL);
    });
    RightClickHost(1);
    ASSERT_EQ(menus.menus.size(), 1U);
    EXPECT_THAT(menus.menus[0].items, ElementsAre("ホスト名・IPv6 アドレスの追加(&N)...",
                                                  "履歴(&H)...", "すべてのホストの履歴(&A)..."));
    EXPECT_THAT(shown, ElementsAre("192.0.2.1", "0 %"));

    QTimer::singleShot(0, [&] {
        auto* history = dynamic_cast<CHistoryDlg*>(LinkedWindow(QApplication::activeModalWidget()));
        ASSERT_NE(history, nullptr);
        auto* combo = qobject_cast<QComboBox*>(history->GetControlWidget(IDC_HISTORY_HOST));
        combo->setCurrentIndex(1);
        emit combo->activated(1);
        shown = {qobject_cast<QLabel*>(history->GetControlWidget(IDC_HISTORY_DAY))
                     ->text()
                     .toStdString()};
        history->EndDialog(IDCANCEL);
    });
    menus.choose = PopupMenuRecorder::Item("すべてのホストの履歴(&A)...");
    RightClickHost(0);
    EXPECT_THAT(shown, ElementsAre("100 %"));
    EXPECT_TRUE(boxes.boxes.empty());
}

// The alerting's judgement of each change is kept beside the probes: the
// silent host down from its first failed probe, up again when it answers.
TEST_F(MonitorHistoryTest, ChangesOfStateAreKeptAsTheAlertingJudgesThem) {
    // DOWNAFTER=1 and UPAFTER=1 make one failed probe mark a host down and one answer mark it up
    // again.
    Start({"HISTORYDB=" + dir.File("h.sqlite3"), "DOWNAFTER=1", "UPAFTER=1"});
    ClickButton(dlg.m_btnPing);
    // Scripted between the runs so the silent host answers on the second ping.
    net.Answers("192.0.2.1");
    ClickButton(dlg.m_btnPing);
    ASSERT_TRUE(WaitForHistory());
    CHistoryDatabase db(dir.File("h.sqlite3"));
    ASSERT_TRUE(db.OpenForReading());
    std::vector<std::string> changes;
    for (const StateChangeRecord& c : db.StateChanges(db.HostIds(std::nullopt), 0, INT64_MAX))
        changes.push_back(c.host + " " + c.from + ">" + c.to);
    // Only the silent host's two changes are expected; the host that answered both times has none
    // recorded.
    EXPECT_THAT(changes, ElementsAre("192.0.2.1 unknown>down", "192.0.2.1 down>up"));
}

TEST_F(MonitorHistoryTest, DamagedHistoryFileIsSaidOnceOnTheStatusLine) {
    ASSERT_EQ(mkdir(dir.File("state").c_str(), 0700), 0);
    // 4096 bytes of 'z' are not a usable database, so the file is moved aside under a name
    // starting "h.sqlite3.broken-".
    WriteFileBytes(dir.File("state/h.sqlite3"), std::string(4096, 'z'));
    Start({"HISTORYDB=" + dir.File("state/h.sqlite3")});
    ASSERT_TRUE(WaitForHistory());
    // The notice appears on the next notice timer tick, and events are processed so the status
    // line updates.
    FireTimerForTesting(&dlg, kHistoryNoticeTimerId);
    ProcessEventsFor(50);
    EXPECT_EQ(dlg.m_staticStatus.GetWindowText(), kNoticeDamagedMovedAside);
    dlg.m_staticStatus.SetWindowText("");
    // A second tick after clearing the line must not show the same notice again.
    FireTimerForTesting(&dlg, kHistoryNoticeTimerId);
    ProcessEventsFor(50);
    EXPECT_EQ(dlg.m_staticStatus.GetWindowText(), "");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.File("state")))
        names.push_back(entry.path().filename().string());
    EXPECT_THAT(names, testing::Contains(testing::StartsWith("h.sqlite3.broken-")));
}

TEST_F(MonitorHistoryTest, HistoryOffKeepsNoFileButMetricsStillGo) {
    // HISTORY=0 overrides HISTORYDB, so no file is made, yet the ping run still writes metrics.
    Start({"HISTORY=0", "HISTORYDB=" + dir.File("h.sqlite3"), "METRICSDIR=" + dir.Path()});
    ClickButton(dlg.m_btnPing);
    EXPECT_FALSE(dlg.History()->KeepsHistory());
    EXPECT_FALSE(PathExists(dir.File("h.sqlite3")));
    EXPECT_THAT(ReadFile(dir.File("kelmar.prom")), HasSubstr("probe_success"));
}

// A selection's probe is kept but writes no metrics file: only the ping
// button and the schedule check the whole list.
TEST_F(MonitorHistoryTest, SelectionProbeWritesNoMetricsFile) {
    Start({"HISTORYDB=" + dir.File("h.sqlite3"), "METRICSDIR=" + dir.Path()});
    SelectListItem(dlg.m_listHosts, 0);
    ASSERT_TRUE(WaitForHistory());
    EXPECT_FALSE(PathExists(dir.File("kelmar.prom")));
    CHistoryDatabase reader(dir.File("h.sqlite3"));
    ASSERT_TRUE(reader.OpenForReading());
    EXPECT_THAT(reader.HostNames(), ElementsAre("192.0.2.2"));
}

TEST_F(MonitorHistoryTest, MetricsFolderThatIsMissingIsSaidOnce) {
    // The metrics folder is missing, so writing the file fails on every run.
    Start({"HISTORY=0", "METRICSDIR=" + dir.File("missing")});
    ClickButton(dlg.m_btnPing);
    FireTimerForTesting(&dlg, kHistoryNoticeTimerId);
    ProcessEventsFor(50);
    EXPECT_EQ(dlg.m_staticStatus.GetWindowText(), kNoticeMetricsFailed);
    dlg.m_staticStatus.SetWindowText("");
    // The second run fails the same way, but its notice must not be shown again.
    ClickButton(dlg.m_btnPing);
    FireTimerForTesting(&dlg, kHistoryNoticeTimerId);
    ProcessEventsFor(50);
    EXPECT_EQ(dlg.m_staticStatus.GetWindowText(), "");
}

}  // namespace
