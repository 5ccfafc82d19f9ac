// "通知先の設定": a target added through its own dialog, shown with no more of
// its URL than the host, its test send's box against the local HTTPS sink
// (the status, or why nothing was sent), what OK writes and stores, and its
// item in the e-mail switch's menu. Cut off from the session bus, so the
// secrets stay in this process; none may reach a file, a line or a box.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "monitor/HookEditDlg.h"
#include "monitor/HookTargetsDlg.h"
#include "platform/ui/qt/WidgetLink.h"
#include "res/Resource.h"
#include "settings/HookSettings.h"
#include "settings/SettingsFile.h"
#include "tests/support/HookSink.h"
#include "tests/uisupport/PopupMenuRecorder.h"
#include "tests/uisupport/UiTestSupport.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kSecret = "XXsecretXX";

class TestHookTargetsDlg : public CHookTargetsDlg {
public:
    using CHookTargetsDlg::CHookTargetsDlg;
    using CHookTargetsDlg::m_listTargets;
};

// What the operator types into the target's dialog.
struct TargetEntry {
    int kind;  // the list's index
    std::string label;
    std::string url;
    std::string token;
    std::string topic;
    std::string caFile;
};

// Runs action for the first modal dialog of type T that comes up while
// trigger runs; a fault never leaves a modal loop open.
template <typename T>
bool WhileModal(const std::function<void()>& trigger, const std::function<void(T&)>& action) {
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dlg = dynamic_cast<T*>(LinkedWindow(QApplication::activeModalWidget()));
        if (dlg == nullptr || seen) return;
        seen = true;
        poll.stop();
        action(*dlg);
    });
    poll.start(10);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    guard.start(10000);
    trigger();
    return seen;
}

class HookTargetsDlgTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sink.Ready()) << sink.Problem();
        ResetSettingsPathForTesting();
        FormSettingsPath();
    }
    void TearDown() override {
        dlg.DestroyForTesting();
        ResetSettingsPathForTesting();
    }

    void Open() {
        dlg.CreateForTesting();
        ASSERT_NE(dlg.GetWidget(), nullptr);
    }
    CWnd& Control(CDialog& owner, int id) {
        controls.emplace_back(std::make_unique<CWnd>());
        controls.back()->Attach(owner.GetControlWidget(id), id);
        return *controls.back();
    }
    void SetField(CDialog& owner, int id, const std::string& text) {
        CWnd& field = Control(owner, id);
        ClearByKeys(field);
        TypeText(field, text);
    }
    // Adds a target through the add button and its dialog.
    bool Add(const TargetEntry& entry) {
        return WhileModal<CHookEditDlg>(
            [this] { ClickButton(Control(dlg, IDC_HOOK_ADD)); },
            [&](CHookEditDlg& edit) {
                auto* combo = qobject_cast<QComboBox*>(edit.GetControlWidget(IDC_HOOK_KIND));
                combo->setCurrentIndex(entry.kind);
                emit combo->activated(entry.kind);
                SetField(edit, IDC_HOOK_LABEL, entry.label);
                SetField(edit, IDC_HOOK_URL, entry.url);
                SetField(edit, IDC_HOOK_TOKEN, entry.token);
                SetField(edit, IDC_HOOK_TOPIC, entry.topic);
                SetField(edit, IDC_HOOK_CA_FILE, entry.caFile);
                ClickButton(Control(edit, IDOK));
            });
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        lines.reserve(static_cast<std::size_t>(std::max(dlg.m_listTargets.GetCount(), 0)));
        for (int i = 0; i < dlg.m_listTargets.GetCount(); ++i)
            lines.push_back(dlg.m_listTargets.GetText(i));
        return lines;
    }
    // No secret in any file of the settings directory or any box so far.
    void ExpectNoSecretShown() {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path())) {
            if (!entry.is_regular_file()) continue;
            EXPECT_THAT(ReadFileBytes(entry.path().string()), Not(HasSubstr(kSecret)))
                << entry.path();
        }
        for (const std::string& text : boxes.Texts()) EXPECT_THAT(text, Not(HasSubstr(kSecret)));
        for (const std::string& line : Lines()) EXPECT_THAT(line, Not(HasSubstr(kSecret)));
    }

    HookSink sink;
    ScopedTempDir dir;
    MessageBoxRecorder boxes;
    TestHookTargetsDlg dlg;
    std::vector<std::unique_ptr<CWnd>> controls;
};

TEST_F(HookTargetsDlgTest, AnAddedTargetIsTestedAndKept) {
    Open();
    const std::string label =
        "運用 " + std::string(testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(Add({0, label, sink.Url(std::string("ok/") + kSecret), std::string("tk_") + kSecret,
                     "alerts", sink.CaFile()}));
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_THAT(Lines()[0], HasSubstr(label + "  [ntfy]  https://127.0.0.1:"));
    EXPECT_THAT(Lines()[0], HasSubstr("/…"));

    SelectListItem(dlg.m_listTargets, 0);
    ClickButton(Control(dlg, IDC_HOOK_TEST));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_THAT(boxes.boxes[0].text, HasSubstr("送信しました (HTTP 200)"));
    const auto requests = sink.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_THAT(requests[0]["body"].toString().toStdString(), HasSubstr("テスト"));
    EXPECT_EQ(requests[0]["headers"].toObject()["authorization"].toString().toStdString(),
              std::string("Bearer tk_") + kSecret);

    ClickButton(Control(dlg, IDOK));
    const std::vector<HookTarget> targets = ReadHookTargets();
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].label, label);
    EXPECT_EQ(targets[0].kind, HookKind::kNtfy);
    EXPECT_EQ(targets[0].topic, "alerts");
    EXPECT_EQ(targets[0].caFile, sink.CaFile());
    EXPECT_EQ(LookupHookSecret(HookUrlKey(label), UnlockPrompt::Never).password,
              sink.Url(std::string("ok/") + kSecret));
    ExpectNoSecretShown();
    RemoveHookSecret(HookUrlKey(label));
    RemoveHookSecret(HookTokenKey(label));
}

// A server that fails the certificate checks gets nothing; the box says why.
TEST_F(HookTargetsDlgTest, ATestSendThatCannotGoSaysWhy) {
    const struct {
        const char* name;
        std::string path;
        bool trustTestCa;
        const char* words;
    } cases[] = {
        {"unknown CA", "ok", false, "送信できませんでした"},
        {"client error", "400", true, "送信できませんでした (HTTP 400)"},
        {"redirect", "redirect", true, "HTTP 302 (転送先へは送りません)"},
    };
    Open();
    int row = 0;
    for (const auto& c : cases) {
        ASSERT_TRUE(Add({1, c.name, sink.Url(c.path + "/" + kSecret), "", "",
                         c.trustTestCa ? sink.CaFile() : ""}));
        SelectListItem(dlg.m_listTargets, row++);
        boxes.boxes.clear();
        ClickButton(Control(dlg, IDC_HOOK_TEST));
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.name;
        EXPECT_THAT(boxes.boxes[0].text, HasSubstr(c.words)) << c.name;
    }
    ExpectNoSecretShown();
    for (const QJsonObject& r : sink.Requests())
        EXPECT_THAT(r["path"].toString().toStdString(), Not(HasSubstr("ok/")));
    ClickButton(Control(dlg, IDCANCEL));
}

TEST_F(HookTargetsDlgTest, TheTargetsDialogRefusesWhatCannotWork) {
    Open();
    struct RefusedCase {
        TargetEntry entry;
        const char* words = "";
    };
    const RefusedCase cases[] = {
        {{1, "", "https://hooks.example/x", "", "", ""}, "名前"},
        {{1, "a", "hooks.example/x", "", "", ""}, "https://"},
        {{0, "b", "https://ntfy.example", "", "", ""}, "トピック"},
    };
    for (const auto& c : cases) {
        boxes.boxes.clear();
        // Refused, the dialog stays: Cancel ends it.
        WhileModal<CHookEditDlg>(
            [this] { ClickButton(Control(dlg, IDC_HOOK_ADD)); },
            [&](CHookEditDlg& edit) {
                auto* combo = qobject_cast<QComboBox*>(edit.GetControlWidget(IDC_HOOK_KIND));
                combo->setCurrentIndex(c.entry.kind);
                SetField(edit, IDC_HOOK_LABEL, c.entry.label);
                SetField(edit, IDC_HOOK_URL, c.entry.url);
                ClickButton(Control(edit, IDOK));
                ClickButton(Control(edit, IDCANCEL));
            });
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.words;
        EXPECT_THAT(boxes.boxes[0].text, HasSubstr(c.words));
    }
    EXPECT_TRUE(Lines().empty());
}

TEST(HookTargetsMenuTest, TheEmailSwitchsMenuOpensTheTargets) {
    ScopedTempDir dir;
    ResetSettingsPathForTesting();
    MessageBoxRecorder boxes;
    PopupMenuRecorder menus;
    TestMonitorDlg monitor;
    monitor.CreateForTesting();
    ASSERT_NE(monitor.GetWidget(), nullptr);
    std::vector<std::string> items;
    menus.choose = [&items](const PopupMenuRequest& request) {
        items = request.items;
        for (std::size_t i = 0; i < request.items.size(); ++i) {
            if (request.items[i] == "通知先の設定(&W)...") return static_cast<int>(i);
        }
        return -1;
    };
    std::string caption;
    const bool opened = WhileModal<CHookTargetsDlg>(
        [&] {
            QWidget* check = monitor.GetControlWidget(IDC_EMAIL_CHECK);
            const QPoint at(5, 5);
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, check->mapToGlobal(at));
            QApplication::sendEvent(check, &event);
        },
        [&](CHookTargetsDlg& targets) {
            caption = targets.GetWindowText();
            targets.EndDialog(IDCANCEL);
        });
    EXPECT_TRUE(opened);
    EXPECT_EQ(caption, "通知先の設定");
    EXPECT_EQ(items, (std::vector<std::string>{"通知の詳細設定(&N)...", "通知先の設定(&W)..."}));
    EXPECT_TRUE(boxes.boxes.empty());
    monitor.DestroyForTesting();
    ResetSettingsPathForTesting();
}

}  // namespace
