// "通知先の設定": a target added through its own dialog, shown with no more of
// its URL than the host, its test send's box against the local HTTPS sink
// (the status, or why nothing was sent) from the selected line or from each
// line's own button, the JSON kind's extra headers, what OK writes and stores
// (and removes), and its item in the e-mail switch's menu. Cut off from the
// session bus, so the secrets stay in this process; none may reach a file, a
// line, a box or the program's output.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "monitor/HookEditDlg.h"
#include "monitor/HookTargetsDlg.h"
#include "platform/ui/qt/ListBoxWidget.h"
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
    std::string headers;  // typed only for the JSON kind, whose field is open
};

constexpr int kJsonKind = 4;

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
        dlg->DestroyForTesting();
        ResetSettingsPathForTesting();
    }

    // A dialog of its own, as a new "通知先の設定" opens.
    void Reopen() {
        dlg->DestroyForTesting();
        dlg = std::make_unique<TestHookTargetsDlg>();
        Open();
    }
    void Open() {
        dlg->CreateForTesting();
        ASSERT_NE(dlg->GetWidget(), nullptr);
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
            [this] { ClickButton(Control(*dlg, IDC_HOOK_ADD)); },
            [&](CHookEditDlg& edit) {
                auto* combo = qobject_cast<QComboBox*>(edit.GetControlWidget(IDC_HOOK_KIND));
                combo->setCurrentIndex(entry.kind);
                emit combo->activated(entry.kind);
                SetField(edit, IDC_HOOK_LABEL, entry.label);
                SetField(edit, IDC_HOOK_URL, entry.url);
                SetField(edit, IDC_HOOK_TOKEN, entry.token);
                SetField(edit, IDC_HOOK_TOPIC, entry.topic);
                SetField(edit, IDC_HOOK_CA_FILE, entry.caFile);
                if (entry.kind == kJsonKind) SetField(edit, IDC_HOOK_HEADERS, entry.headers);
                ClickButton(Control(edit, IDOK));
            });
    }
    // Edits the selected target: what change does to its dialog.
    bool EditSelected(const std::function<void(CHookEditDlg&)>& change) {
        return WhileModal<CHookEditDlg>([this] { ClickButton(Control(*dlg, IDC_HOOK_EDIT)); },
                                        [&](CHookEditDlg& edit) {
                                            change(edit);
                                            ClickButton(Control(edit, IDOK));
                                        });
    }
    // Clicks the own button of line index, as the operator does.
    void ClickLineButton(int index) {
        auto* list = dynamic_cast<ListBoxWidget*>(dlg->GetControlWidget(IDC_HOOK_LIST));
        ASSERT_NE(list, nullptr);
        QPushButton* button = list->ItemButton(index);
        ASSERT_NE(button, nullptr) << index;
        ASSERT_TRUE(button->isVisibleTo(list)) << index;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        lines.reserve(static_cast<std::size_t>(std::max(dlg->m_listTargets.GetCount(), 0)));
        for (int i = 0; i < dlg->m_listTargets.GetCount(); ++i)
            lines.push_back(dlg->m_listTargets.GetText(i));
        return lines;
    }
    // No secret in any file of the settings directory, any box or any line
    // of the list so far.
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
    std::unique_ptr<TestHookTargetsDlg> dlg = std::make_unique<TestHookTargetsDlg>();
    std::vector<std::unique_ptr<CWnd>> controls;
};

TEST_F(HookTargetsDlgTest, AnAddedTargetIsTestedAndKept) {
    Open();
    const std::string label =
        "運用 " + std::string(testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(Add({0, label, sink.Url(std::string("ok/") + kSecret), std::string("tk_") + kSecret,
                     "alerts", sink.CaFile(), ""}));
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_THAT(Lines()[0], HasSubstr(label + "  [ntfy]  https://127.0.0.1:"));
    EXPECT_THAT(Lines()[0], HasSubstr("/…"));

    SelectListItem(dlg->m_listTargets, 0);
    ClickButton(Control(*dlg, IDC_HOOK_TEST));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_THAT(boxes.boxes[0].text, HasSubstr("送信しました (HTTP 200)"));
    const auto requests = sink.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_THAT(requests[0]["body"].toString().toStdString(), HasSubstr("テスト"));
    EXPECT_EQ(requests[0]["headers"].toObject()["authorization"].toString().toStdString(),
              std::string("Bearer tk_") + kSecret);

    ClickButton(Control(*dlg, IDOK));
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
                         c.trustTestCa ? sink.CaFile() : "", ""}));
        SelectListItem(dlg->m_listTargets, row++);
        boxes.boxes.clear();
        ClickButton(Control(*dlg, IDC_HOOK_TEST));
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.name;
        EXPECT_THAT(boxes.boxes[0].text, HasSubstr(c.words)) << c.name;
    }
    ExpectNoSecretShown();
    for (const QJsonObject& r : sink.Requests())
        EXPECT_THAT(r["path"].toString().toStdString(), Not(HasSubstr("ok/")));
    ClickButton(Control(*dlg, IDCANCEL));
}

// The JSON kind's extra headers: typed into a hidden field that only that
// kind opens, sent with the test, kept in the keyring under the target's
// label (moved with a new name, gone with the target), and shown nowhere.
TEST_F(HookTargetsDlgTest, AJsonTargetsHeadersAreSentAndKeptOnlyInTheKeyring) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const std::string headers = std::string("X-Api-Key: hk_") + kSecret + "; X-Team: ops";
    Open();
    bool openForSlack = true;
    bool openForJson = false;
    bool hidden = false;
    ASSERT_TRUE(WhileModal<CHookEditDlg>(
        [this] { ClickButton(Control(*dlg, IDC_HOOK_ADD)); },
        [&](CHookEditDlg& edit) {
            auto* combo = qobject_cast<QComboBox*>(edit.GetControlWidget(IDC_HOOK_KIND));
            auto* field = qobject_cast<QLineEdit*>(edit.GetControlWidget(IDC_HOOK_HEADERS));
            openForSlack = field->isEnabled();  // a fresh target is a Slack one
            combo->setCurrentIndex(kJsonKind);
            emit combo->activated(kJsonKind);
            openForJson = field->isEnabled();
            hidden = field->echoMode() == QLineEdit::Password;
            SetField(edit, IDC_HOOK_LABEL, "api");
            SetField(edit, IDC_HOOK_URL, sink.Url("ok/json"));
            SetField(edit, IDC_HOOK_CA_FILE, sink.CaFile());
            SetField(edit, IDC_HOOK_HEADERS, headers);
            ClickButton(Control(edit, IDOK));
        }));
    EXPECT_FALSE(openForSlack);
    EXPECT_TRUE(openForJson);
    EXPECT_TRUE(hidden);
    ClickLineButton(0);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_THAT(boxes.boxes[0].text, HasSubstr("送信しました (HTTP 200)"));
    const auto requests = sink.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const QJsonObject sent = requests[0]["headers"].toObject();
    EXPECT_EQ(sent["x-api-key"].toString().toStdString(), std::string("hk_") + kSecret);
    EXPECT_EQ(sent["x-team"].toString(), "ops");
    ClickButton(Control(*dlg, IDOK));
    EXPECT_EQ(LookupHookSecret(HookHeadersKey("api"), UnlockPrompt::Never).password, headers);
    ExpectNoSecretShown();

    // Opened again: the headers come back from the keyring, and go with a
    // new name.
    Reopen();
    SelectListItem(dlg->m_listTargets, 0);
    std::string shown;
    ASSERT_TRUE(EditSelected([&](CHookEditDlg& edit) {
        shown =
            qobject_cast<QLineEdit*>(edit.GetControlWidget(IDC_HOOK_HEADERS))->text().toStdString();
        SetField(edit, IDC_HOOK_LABEL, "api 2");
    }));
    EXPECT_EQ(shown, headers);
    ClickButton(Control(*dlg, IDOK));
    EXPECT_EQ(LookupHookSecret(HookHeadersKey("api 2"), UnlockPrompt::Never).password, headers);
    EXPECT_FALSE(LookupHookSecret(HookHeadersKey("api"), UnlockPrompt::Never).found());

    // Another kind takes no headers: they leave the keyring.
    Reopen();
    SelectListItem(dlg->m_listTargets, 0);
    ASSERT_TRUE(EditSelected([&](CHookEditDlg& edit) {
        auto* combo = qobject_cast<QComboBox*>(edit.GetControlWidget(IDC_HOOK_KIND));
        combo->setCurrentIndex(1);
        emit combo->activated(1);
    }));
    ClickButton(Control(*dlg, IDOK));
    EXPECT_FALSE(LookupHookSecret(HookHeadersKey("api 2"), UnlockPrompt::Never).found());
    EXPECT_TRUE(LookupHookSecret(HookUrlKey("api 2"), UnlockPrompt::Never).found());

    // Removed: nothing of it is left.
    Reopen();
    StoreHookSecret(HookHeadersKey("api 2"), headers);
    SelectListItem(dlg->m_listTargets, 0);
    ClickButton(Control(*dlg, IDC_HOOK_REMOVE));
    ClickButton(Control(*dlg, IDOK));
    for (const HookSecretKey& key :
         {HookUrlKey("api 2"), HookTokenKey("api 2"), HookHeadersKey("api 2")})
        EXPECT_FALSE(LookupHookSecret(key, UnlockPrompt::Never).found()) << key.field;
    ExpectNoSecretShown();
    const std::string output =
        testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_THAT(output, Not(HasSubstr(kSecret)));
}

// Each line has its own test button, which tests that line's target, also
// after lines before it came or went; the list's lines and buttons match.
TEST_F(HookTargetsDlgTest, EachLinesButtonTestsItsOwnTarget) {
    Open();
    for (const char* name : {"first", "second", "third"})
        ASSERT_TRUE(Add({1, name, sink.Url(std::string("ok/") + name), "", "", sink.CaFile(), ""}));
    auto* list = dynamic_cast<ListBoxWidget*>(dlg->GetControlWidget(IDC_HOOK_LIST));
    ASSERT_NE(list, nullptr);
    const auto expectTested = [&](int line, const std::string& name) {
        boxes.boxes.clear();
        const std::size_t before = sink.Requests().size();
        ClickLineButton(line);
        ASSERT_EQ(boxes.boxes.size(), 1u) << name;
        EXPECT_THAT(boxes.boxes[0].text,
                    HasSubstr("通知先「" + name + "」へのテスト送信: 送信しました"));
        const auto requests = sink.Requests();
        ASSERT_EQ(requests.size(), before + 1) << name;
        EXPECT_EQ(requests.back()["path"].toString().toStdString(), "/ok/" + name);
        EXPECT_EQ(dlg->m_listTargets.GetCurSel(), line);
        EXPECT_NE(list->ItemButton(dlg->m_listTargets.GetCount() - 1), nullptr);
        EXPECT_EQ(list->ItemButton(dlg->m_listTargets.GetCount()), nullptr);
    };
    SelectListItem(dlg->m_listTargets, 0);
    expectTested(1, "second");

    SelectListItem(dlg->m_listTargets, 0);
    ClickButton(Control(*dlg, IDC_HOOK_REMOVE));
    ASSERT_EQ(Lines().size(), 2u);
    expectTested(1, "third");
    expectTested(0, "second");

    ASSERT_TRUE(Add({1, "fourth", sink.Url("ok/fourth"), "", "", sink.CaFile(), ""}));
    expectTested(2, "fourth");
    // The keyboard's way, the selected line and the dialog's button, stays.
    SelectListItem(dlg->m_listTargets, 1);
    boxes.boxes.clear();
    ClickButton(Control(*dlg, IDC_HOOK_TEST));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_THAT(boxes.boxes[0].text, HasSubstr("通知先「third」"));
    ClickButton(Control(*dlg, IDCANCEL));
}

TEST_F(HookTargetsDlgTest, TheTargetsDialogRefusesWhatCannotWork) {
    Open();
    struct RefusedCase {
        TargetEntry entry;
        const char* words = "";
    };
    const RefusedCase cases[] = {
        {{1, "", "https://hooks.example/x", "", "", "", ""}, "名前"},
        {{1, "a", "hooks.example/x", "", "", "", ""}, "https://"},
        {{0, "b", "https://ntfy.example", "", "", "", ""}, "トピック"},
        {{kJsonKind, "c", "https://hooks.example/x", "", "", "", "X-Api-Key abc"}, "「名前: 値」"},
        {{kJsonKind, "d", "https://hooks.example/x", "", "", "", "X-A: 1; Host: a"}, "Host,"},
        {{kJsonKind, "e", "https://hooks.example/x", "tk", "", "", "Authorization: Basic x"},
         "Authorization"},
    };
    for (const auto& c : cases) {
        boxes.boxes.clear();
        // Refused, the dialog stays: Cancel ends it.
        WhileModal<CHookEditDlg>(
            [this] { ClickButton(Control(*dlg, IDC_HOOK_ADD)); },
            [&](CHookEditDlg& edit) {
                auto* combo = qobject_cast<QComboBox*>(edit.GetControlWidget(IDC_HOOK_KIND));
                combo->setCurrentIndex(c.entry.kind);
                emit combo->activated(c.entry.kind);
                SetField(edit, IDC_HOOK_LABEL, c.entry.label);
                SetField(edit, IDC_HOOK_URL, c.entry.url);
                SetField(edit, IDC_HOOK_TOKEN, c.entry.token);
                if (c.entry.kind == kJsonKind) SetField(edit, IDC_HOOK_HEADERS, c.entry.headers);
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
