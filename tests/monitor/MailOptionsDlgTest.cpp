// The advanced mail settings dialog: its template, what it shows when
// opened, what OK writes, stores and removes, what Cancel leaves, the checks
// of port, security and certificate path, the port that follows the
// security, the note without a Secret Service and the certificate file
// chooser.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <optional>

#include "platform/secret/SecretStore.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/qt/WindowLayer.h"
#include "res/Resource.h"
#include "settings/SettingsFile.h"
#include "tests/monitor/MailOptionsTestSupport.h"
#include "tests/uisupport/TemplateControls.h"
#include "tests/uisupport/UiTestSupport.h"

namespace {

// Defined above kControls because that table stores kNote.c_str() during dynamic initialization of
// this same translation unit, which runs in order of definition; placed below it, the table would
// point into a string not yet constructed.
const std::string kNote = "パスワードは kelmar の実行中だけ保持されます";

using Kind = ControlKind;

// Template 130 in template order.
const ControlCase kControls[] = {
    {-1, Kind::kStatic, "ポート番号", 7, 9, 56, 8, false},
    {1020, Kind::kEdit, "", 66, 7, 36, 14, true},
    {-1, Kind::kStatic, "空欄なら暗号化に応じた既定値", 106, 9, 117, 8, false},
    {-1, Kind::kStatic, "暗号化", 7, 27, 56, 8, false},
    {1021, Kind::kCombo, "", 66, 25, 70, 14, true},
    {-1, Kind::kStatic, "ユーザー名", 7, 45, 56, 8, false},
    {1022, Kind::kEdit, "", 66, 43, 157, 14, true},
    {-1, Kind::kStatic, "パスワード", 7, 63, 56, 8, false},
    {1023, Kind::kEdit, "", 66, 61, 157, 14, true},
    {1024, Kind::kStatic, kNote.c_str(), 66, 78, 157, 16, false},
    {-1, Kind::kStatic, "追加の証明書", 7, 99, 56, 8, false},
    {1025, Kind::kEdit, "", 66, 97, 117, 14, true},
    {1026, Kind::kPush, "参照...", 186, 97, 37, 14, true},
    {1, Kind::kPush, "OK", 118, 120, 50, 14, true},
    {2, Kind::kPush, "キャンセル", 173, 120, 50, 14, true},
};

// Records every file chooser and answers it with answer.
class FileDialogRecorder {
public:
    // Installs the hook for the recorder's lifetime: each chooser request is appended to requests,
    // and answer is read at the time of the call, so a test can change it between clicks.
    FileDialogRecorder() {
        SetFileDialogHookForTesting([this](const FileDialogRequest& request) {
            requests.push_back(request);
            return answer;
        });
    }
    // Clears the hook so a later chooser does not call a lambda that captures a destroyed
    // recorder.
    ~FileDialogRecorder() { SetFileDialogHookForTesting(nullptr); }
    // Copying is deleted because the installed lambda captures this; a copy would record into the
    // original, not into itself.
    FileDialogRecorder(const FileDialogRecorder&) = delete;
    FileDialogRecorder& operator=(const FileDialogRecorder&) = delete;

    // Every request in call order; one entry per click of the browse button.
    std::vector<FileDialogRequest> requests;
    // Returned to the dialog as the chosen path; std::nullopt stands for a cancelled chooser, and
    // it is the default until a test sets a path.
    std::optional<std::string> answer;
};

// Compares the built window with kControls entry by entry: kind, text, geometry in dialog units
// and tab stop, then the tab order, the security choices and the default button.
TEST_F(MailOptionsDlgTest, TemplateBuildsEveryControlInItsPlaceAndOrder) {
    Open();
    QWidget* window = dlg.GetWidget();
    EXPECT_EQ(window->windowTitle(), QString("メール送信の詳細設定"));
    const QFont font = window->font();
    // Both sides are converted with the window's own font, so the check holds for whatever pixel
    // metrics that font has; only the 230 by 141 dialog-unit box is fixed.
    EXPECT_EQ(window->size(), DialogUnitsToPixels(font, 0, 0, 230, 141).size());
    EXPECT_EQ(font.pointSize(), DialogFont(9).pointSize());

    // Only direct children are taken, so the inner widgets of the combo box and line edits are not
    // counted; index i must match kControls[i], so creation order has to follow template order.
    const QList<QWidget*> children = window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(children.size(), static_cast<qsizetype>(std::size(kControls)));
    std::vector<QWidget*> tabStops;
    for (std::size_t i = 0; i < std::size(kControls); ++i) {
        const ControlCase& c = kControls[i];
        QWidget* w = children[static_cast<qsizetype>(i)];
        SCOPED_TRACE(c.text);
        // Labels carry id -1 and cannot be looked up, so only their kind, text and place are
        // checked.
        if (c.id != -1) {
            EXPECT_EQ(dlg.GetControlWidget(c.id), w);
        }
        EXPECT_TRUE(IsControlKind(w, c.kind));
        EXPECT_EQ(ControlText(w), QString::fromUtf8(c.text));
        EXPECT_EQ(w->geometry(), DialogUnitsToPixels(font, c.x, c.y, c.cx, c.cy));
        // Only the TabFocus bit counts, so a control that takes click focus but not tab focus
        // fails a tabStop entry.
        EXPECT_EQ((w->focusPolicy() & Qt::TabFocus) != 0, c.tabStop);
        if (c.tabStop) tabStops.push_back(w);
    }
    // Tab walks the fields in template order, from the port field on.
    QWidget* at = tabStops.front();
    // The first tab stop is the port field; the check also passes when no widget has focus at all.
    EXPECT_TRUE(at->hasFocus() || QApplication::focusWidget() == nullptr);
    for (std::size_t i = 1; i < tabStops.size(); ++i) {
        // Skips widgets without TabFocus, such as labels, so each outer step lands on the next
        // expected tab stop.
        do at = at->nextInFocusChain();
        while (!(at->focusPolicy() & Qt::TabFocus));
        EXPECT_EQ(at, tabStops[i]) << "tab stop " << i;
    }

    // Indexes 0, 1 and 2 are the values written as SMTPSECURITY, as the stored-settings and change
    // tests show.
    auto* combo = qobject_cast<QComboBox*>(dlg.GetControlWidget(IDC_SMTP_SECURITY));
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), QString("なし"));
    EXPECT_EQ(combo->itemText(1), QString("STARTTLS"));
    EXPECT_EQ(combo->itemText(2), QString("SSL/TLS"));
    // Not editable, so only these three choices can be made.
    EXPECT_FALSE(combo->isEditable());
    auto* button = qobject_cast<QPushButton*>(dlg.GetControlWidget(IDOK));
    // OK is the default button, so Enter in a field presses it.
    EXPECT_TRUE(button->isDefault());
}

TEST_F(MailOptionsDlgTest, PasswordFieldHidesItsCharactersAndPortFieldTakesDigitsOnly) {
    Open();
    auto* password = qobject_cast<QLineEdit*>(dlg.m_editPassword.GetWidget());
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    TypeText(dlg.m_editPassword, "s3cret");
    EXPECT_EQ(dlg.m_editPassword.GetWindowText(), "s3cret");
    // Only the display is masked; GetWindowText still returns the real characters.
    EXPECT_NE(password->displayText(), QString("s3cret"));
    // Letters and the minus sign are dropped as typed, so "5a8-7" leaves "587".
    TypeText(dlg.m_editPort, "5a8-7");
    EXPECT_EQ(dlg.m_editPort.GetWindowText(), "587");
}

TEST_F(MailOptionsDlgTest, ShowsTheStoredSettings) {
    WriteIni(
        "[KELMAR32]\r\nSMTPPORT=2525\r\nSMTPSECURITY=2\r\nSMTPUSER=alice\r\n"
        "SMTPCAFILE=/etc/ssl/company.pem\r\n");
    Open();
    EXPECT_EQ(dlg.m_editPort.GetWindowText(), "2525");
    EXPECT_EQ(dlg.m_comboSecurity.GetCurSel(), 2);
    EXPECT_EQ(dlg.m_editUser.GetWindowText(), "alice");
    EXPECT_EQ(dlg.m_editCaFile.GetWindowText(), "/etc/ssl/company.pem");
    // Empty because nothing is stored under this server, port 2525 and user.
    EXPECT_EQ(dlg.m_editPassword.GetWindowText(), "");
}

TEST_F(MailOptionsDlgTest, MissingSecurityShowsNone) {
    // Both a missing key and an empty value map to index 0, none.
    for (const char* ini : {"", "[KELMAR32]\r\nSMTPSECURITY=\r\n"}) {
        SCOPED_TRACE(ini);
        WriteIni(ini);
        Open();
        EXPECT_EQ(dlg.m_comboSecurity.GetCurSel(), 0);
        // Destroyed each round so the next Open builds a fresh dialog from the new file.
        dlg.DestroyForTesting();
    }
}

// An unreadable value is shown as no choice, not as none: OK asks for one
// and then writes it.
TEST_F(MailOptionsDlgTest, UnreadableSecurityShowsNoChoiceUntilOneIsMade) {
    // "7" is out of range, "x" is not a number, and "01" is not read as 1; each shows index -1
    // rather than falling back to none.
    for (const char* value : {"7", "x", "01"}) {
        SCOPED_TRACE(value);
        const std::string ini = std::string("[KELMAR32]\r\nSMTPSECURITY=") + value + "\r\n";
        WriteIni(ini);
        Open();
        EXPECT_EQ(dlg.m_comboSecurity.GetCurSel(), -1);
        boxes.boxes.clear();
        // The first OK is refused: the dialog stays open, one box asks for a choice, and the file
        // keeps its bytes unchanged.
        PressOk();
        EXPECT_FALSE(dlg.IsEnded());
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"暗号化の方法を選んでください。"});
        EXPECT_EQ(Ini(), ini);
        ChooseSecurity(dlg, 1);
        PressOk();
        EXPECT_EQ(dlg.EndCode(), IDOK);
        // ReadSetting's fallback "-" tells a missing key apart from an empty value.
        EXPECT_EQ(ReadSetting(kKeySmtpSecurity, "-"), "1");
        dlg.DestroyForTesting();
    }
}

// A port at the default of the shown security follows a new choice; an
// empty one stays empty (it follows by itself), a typed one stays.
struct FollowCase {
    const char* name;
    const char* ini;  // SMTPSECURITY, SMTPPORT
    // Text typed into the port field before the choice; "" means nothing is typed.
    const char* typed;
    int choice;
    // Expected port text after the choice is made.
    const char* shown;
};

class MailOptionsPortFollowTest : public MailOptionsDlgTest,
                                  public testing::WithParamInterface<FollowCase> {};

TEST_P(MailOptionsPortFollowTest, PortAfterTheSecurityChoice) {
    const FollowCase& c = GetParam();
    WriteIni(std::string("[KELMAR32]\r\n") + c.ini);
    Open();
    // Types only when typed is non-empty.
    if (*c.typed) SetField(dlg.m_editPort, c.typed);
    ChooseSecurity(dlg, c.choice);
    EXPECT_EQ(dlg.m_editPort.GetWindowText(), c.shown);
}

// Defaults are 25 for none, 587 for STARTTLS and 465 for SSL/TLS; a port follows only when it
// equals the default of the security shown, so 465 under STARTTLS stays 465 when none is chosen.
INSTANTIATE_TEST_SUITE_P(
    Choices, MailOptionsPortFollowTest,
    testing::Values(
        FollowCase{"DefaultOfNoneToStartTls", "SMTPPORT=25\r\n", "", 1, "587"},
        FollowCase{"DefaultOfStartTlsToTls", "SMTPSECURITY=1\r\nSMTPPORT=587\r\n", "", 2, "465"},
        FollowCase{"DefaultOfTlsToNone", "SMTPSECURITY=2\r\nSMTPPORT=465\r\n", "", 0, "25"},
        FollowCase{"TypedDefaultFollowsTwice", "", "25", 2, "465"},
        FollowCase{"EmptyStaysEmpty", "SMTPSECURITY=1\r\n", "", 2, ""},
        FollowCase{"TypedPortStays", "SMTPSECURITY=1\r\nSMTPPORT=2525\r\n", "", 2, "2525"},
        FollowCase{"OtherDefaultStays", "SMTPSECURITY=1\r\nSMTPPORT=465\r\n", "", 0, "465"}),
    [](const testing::TestParamInfo<FollowCase>& info) { return info.param.name; });

// 25 under none becomes 587 on STARTTLS, and that 587 is again STARTTLS's default, so SSL/TLS
// turns it into 465; OK then writes both keys.
TEST_F(MailOptionsDlgTest, APortFollowsEachChoiceInTurn) {
    Open();
    SetField(dlg.m_editPort, "25");
    ChooseSecurity(dlg, 1);
    ChooseSecurity(dlg, 2);
    EXPECT_EQ(dlg.m_editPort.GetWindowText(), "465");
    PressOk();
    EXPECT_EQ(ReadSetting(kKeySmtpPort, "-"), "465");
    EXPECT_EQ(ReadSetting(kKeySmtpSecurity, "-"), "2");
}

TEST_F(MailOptionsDlgTest, SaysThePasswordIsKeptOnlyWhileRunningWithoutSecretService) {
    // Asserted first, since the note is expected only when no Secret Service answers the probe.
    ASSERT_EQ(ProbeSecretService(), SecretResult::NoService);
    Open();
    EXPECT_EQ(dlg.m_staticPasswordNote.GetWindowText(), kNote);
    EXPECT_TRUE(dlg.m_staticPasswordNote.GetWidget()->isVisible());
}

// One field changed from a file that holds every key and others: OK
// rewrites that line and no other.
struct ChangeCase {
    const char* name;
    // Applied to the open dialog before OK; each case changes a single field.
    std::function<void(TestMailOptionsDlg&)> change;
    const char* before;  // the line as in the file
    // Replaces before in the expected file; an empty after removes that line together with its
    // CRLF.
    const char* after;   // the line afterwards; "" when the key goes
};

// Also holds SMTP and SUBJECT, which this dialog does not show, so a rewrite that touched any
// other line would show up in the byte comparison.
const char kAllKeys[] =
    "[KELMAR32]\r\nSMTP=mail.example.test\r\nSMTPPORT=2525\r\nSMTPSECURITY=1\r\n"
    "SMTPUSER=alice\r\nSMTPCAFILE=/etc/ssl/company.pem\r\nSUBJECT=report\r\n";

class MailOptionsChangeTest : public MailOptionsDlgTest,
                              public testing::WithParamInterface<ChangeCase> {};

TEST_P(MailOptionsChangeTest, OkWritesOnlyTheChangedKey) {
    const ChangeCase& c = GetParam();
    WriteIni(kAllKeys);
    Open();
    c.change(dlg);
    PressOk();
    EXPECT_TRUE(dlg.IsEnded());
    EXPECT_EQ(dlg.EndCode(), IDOK);
    // The expected file is kAllKeys with only that one line swapped, CRLF endings and order kept.
    std::string expected = kAllKeys;
    const std::string before = std::string(c.before) + "\r\n";
    const std::size_t at = expected.find(before);
    ASSERT_NE(at, std::string::npos);
    expected.replace(at, before.size(), *c.after ? std::string(c.after) + "\r\n" : "");
    EXPECT_EQ(Ini(), expected);
    EXPECT_TRUE(boxes.boxes.empty());
}

// PortLeadingZeros shows that "0587" is written as 587; the Cleared cases show that an empty field
// removes its key instead of writing "KEY=".
INSTANTIATE_TEST_SUITE_P(
    Keys, MailOptionsChangeTest,
    testing::Values(
        ChangeCase{"Port", [](auto& d) { SetField(d.m_editPort, "465"); }, "SMTPPORT=2525",
                   "SMTPPORT=465"},
        ChangeCase{"PortLeadingZeros", [](auto& d) { SetField(d.m_editPort, "0587"); },
                   "SMTPPORT=2525", "SMTPPORT=587"},
        ChangeCase{"PortCleared", [](auto& d) { ClearByKeys(d.m_editPort); }, "SMTPPORT=2525", ""},
        ChangeCase{"SecurityTls", [](auto& d) { ChooseSecurity(d, 2); }, "SMTPSECURITY=1",
                   "SMTPSECURITY=2"},
        ChangeCase{"SecurityNone", [](auto& d) { ChooseSecurity(d, 0); }, "SMTPSECURITY=1",
                   "SMTPSECURITY=0"},
        ChangeCase{"User", [](auto& d) { SetField(d.m_editUser, "bob"); }, "SMTPUSER=alice",
                   "SMTPUSER=bob"},
        ChangeCase{"UserCleared", [](auto& d) { ClearByKeys(d.m_editUser); }, "SMTPUSER=alice", ""},
        ChangeCase{"CaFile", [](auto& d) { SetField(d.m_editCaFile, "/tmp/ca.pem"); },
                   "SMTPCAFILE=/etc/ssl/company.pem", "SMTPCAFILE=/tmp/ca.pem"},
        ChangeCase{"CaFileCleared", [](auto& d) { ClearByKeys(d.m_editCaFile); },
                   "SMTPCAFILE=/etc/ssl/company.pem", ""}),
    [](const testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

TEST_F(MailOptionsDlgTest, OkWithNothingChangedLeavesTheFileAsItWas) {
    // The second file has only an unrelated key, so OK must not add SMTP keys for values left at
    // their defaults.
    for (const std::string& ini :
         {std::string(kAllKeys), std::string("[KELMAR32]\r\nTO=a@b\r\n")}) {
        WriteIni(ini);
        Open();
        PressOk();
        EXPECT_EQ(dlg.EndCode(), IDOK);
        EXPECT_EQ(Ini(), ini);
        dlg.DestroyForTesting();
    }
}

TEST_F(MailOptionsDlgTest, OkAddsNewKeysToAnEmptyFile) {
    Open();
    SetField(dlg.m_editPort, "587");
    ChooseSecurity(dlg, 1);
    SetField(dlg.m_editUser, "alice");
    SetField(dlg.m_editCaFile, "/tmp/ca.pem");
    PressOk();
    EXPECT_EQ(ReadSetting(kKeySmtpPort, "-"), "587");
    EXPECT_EQ(ReadSetting(kKeySmtpSecurity, "-"), "1");
    EXPECT_EQ(ReadSetting(kKeySmtpUser, "-"), "alice");
    EXPECT_EQ(ReadSetting(kKeySmtpCaFile, "-"), "/tmp/ca.pem");
}

TEST_F(MailOptionsDlgTest, OkStoresATypedPasswordUnderServerEffectivePortAndUser) {
    Open();
    ChooseSecurity(dlg, 1);  // port empty: STARTTLS's 587
    SetField(dlg.m_editUser, "alice");
    TypeText(dlg.m_editPassword, "pa ss\xE3\x81\x82");
    PressOk();
    EXPECT_EQ(dlg.EndCode(), IDOK);
    // Stored under the effective port 587 that STARTTLS gives an empty port field; the lookup at
    // 25 proves the key does not use none's default.
    EXPECT_EQ(LookupSmtpPassword({server, 587, "alice"}, UnlockPrompt::Never).password,
              "pa ss\xE3\x81\x82");
    EXPECT_FALSE(LookupSmtpPassword({server, 25, "alice"}, UnlockPrompt::Never).found());
    // Neither the password nor any key containing "PASS" reaches the settings file.
    EXPECT_EQ(Ini().find("pa ss"), std::string::npos);
    EXPECT_EQ(Ini().find("PASS"), std::string::npos);

    // Opened again: the field holds it, hidden.
    dlg.DestroyForTesting();
    Open();
    // Found again because the reopened dialog builds the same server, port and user key.
    EXPECT_EQ(dlg.m_editPassword.GetWindowText(), "pa ss\xE3\x81\x82");
    EXPECT_EQ(qobject_cast<QLineEdit*>(dlg.m_editPassword.GetWidget())->echoMode(),
              QLineEdit::Password);
}

TEST_F(MailOptionsDlgTest, AShownPasswordMovesWithItsKey) {
    WriteIni("[KELMAR32]\r\nSMTPUSER=alice\r\n");
    // Without a Secret Service a stored password is only kept in this process, which is the
    // expected result.
    ASSERT_EQ(StoreSmtpPassword({server, 25, "alice"}, "old"), SecretResult::KeptInProcess);
    Open();
    EXPECT_EQ(dlg.m_editPassword.GetWindowText(), "old");
    SetField(dlg.m_editPort, "2525");
    PressOk();
    // The password shown under port 25 is stored under the new port's key after OK.
    EXPECT_EQ(LookupSmtpPassword({server, 2525, "alice"}, UnlockPrompt::Never).password, "old");
}

TEST_F(MailOptionsDlgTest, ClearingTheShownPasswordRemovesIt) {
    WriteIni("[KELMAR32]\r\nSMTPSECURITY=1\r\nSMTPUSER=alice\r\n");
    ASSERT_EQ(StoreSmtpPassword({server, 587, "alice"}, "old"), SecretResult::KeptInProcess);
    Open();
    ASSERT_EQ(dlg.m_editPassword.GetWindowText(), "old");
    ClearByKeys(dlg.m_editPassword);
    PressOk();
    EXPECT_EQ(dlg.EndCode(), IDOK);
    // An emptied password field removes the stored entry and raises no box.
    EXPECT_FALSE(LookupSmtpPassword({server, 587, "alice"}, UnlockPrompt::Never).found());
    EXPECT_TRUE(boxes.boxes.empty());
}

// A path cut to 255 bytes or with "?" for a character would name another
// file: it is refused, the dialog stays, and the file keeps what it had.
TEST_F(MailOptionsDlgTest, ACertificatePathTheSettingsCannotHoldIsRefused) {
    // 251 bytes, so "/a.p" makes 255 bytes and "/ab.p" makes 256.
    const std::string dirs = "/" + std::string(250, 'd');
    struct PathCase {
        std::string path;
        bool kept;
    };
    const PathCase cases[] = {
        {dirs + "/a.p", true},                // 255 bytes
        {dirs + "/ab.p", false},              // 256 bytes
        {"/etc/ssl/会社/ca.pem", true},       // every character in CP932
        {"/etc/ssl/caf\xC3\xA9.pem", false},  // é is not
        {"/etc/ssl/\xF0\x9F\x94\x92.pem", false},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.path);
        WriteIni("[KELMAR32]\r\nSMTPCAFILE=/etc/ssl/old.pem\r\n");
        Open();
        boxes.boxes.clear();
        // Set directly, since the test is about the stored path and not typing.
        dlg.m_editCaFile.SetWindowText(c.path);
        PressOk();
        if (c.kept) {
            EXPECT_EQ(dlg.EndCode(), IDOK);
            EXPECT_EQ(ReadSetting(kKeySmtpCaFile, "-"), c.path);
            EXPECT_TRUE(boxes.boxes.empty());
        } else {
            EXPECT_FALSE(dlg.IsEnded());
            EXPECT_EQ(boxes.Texts(),
                      std::vector<std::string>{
                          "追加の証明書のパスが長すぎるか、設定ファイルに保存できない文字を"
                          "含んでいます。255 バイト以内で、シフト JIS で表せる文字だけの"
                          "パスにしてください。"});
            // A refused path leaves the old value in the file.
            EXPECT_EQ(ReadSetting(kKeySmtpCaFile, "-"), "/etc/ssl/old.pem");
        }
        dlg.DestroyForTesting();
    }
}

TEST_F(MailOptionsDlgTest, APasswordWithoutUserIsRefused) {
    WriteIni(kAllKeys);
    Open();
    ClearByKeys(dlg.m_editUser);
    TypeText(dlg.m_editPassword, "secret");
    PressOk();
    EXPECT_FALSE(dlg.IsEnded());
    ASSERT_EQ(boxes.boxes.size(), 1U);
    EXPECT_EQ(boxes.boxes[0].text, "パスワードを使うにはユーザー名を入力してください。");
    // The box never repeats the typed password.
    EXPECT_EQ(boxes.boxes[0].text.find("secret"), std::string::npos);
    EXPECT_EQ(Ini(), kAllKeys);
}

TEST_F(MailOptionsDlgTest, CancelChangesNothing) {
    WriteIni(kAllKeys);
    Open();
    SetField(dlg.m_editPort, "465");
    ChooseSecurity(dlg, 2);
    SetField(dlg.m_editUser, "bob");
    TypeText(dlg.m_editPassword, "secret");
    SetField(dlg.m_editCaFile, "/tmp/other.pem");
    PressCancel();
    EXPECT_EQ(dlg.EndCode(), IDCANCEL);
    EXPECT_EQ(Ini(), kAllKeys);
    // Nothing is stored under the key the cancelled fields would have formed.
    EXPECT_FALSE(LookupSmtpPassword({server, 465, "bob"}, UnlockPrompt::Never).found());
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(MailOptionsDlgTest, BadPortIsRefusedWithABoxAndTheDialogStays) {
    // 0, 00, 65536, 99999, 123456 and 1x are all outside 1 to 65535 or not digits; "1x" can only
    // come in through SetWindowText, since typing drops letters.
    for (const char* port : {"0", "00", "65536", "99999", "123456", "1x"}) {
        SCOPED_TRACE(port);
        WriteIni(kAllKeys);
        Open();
        dlg.m_editPort.SetWindowText(port);  // the program can set any text
        // Another field is changed so that a refused OK that still wrote anything would alter the
        // file.
        SetField(dlg.m_editUser, "carol");
        boxes.boxes.clear();
        PressOk();
        EXPECT_FALSE(dlg.IsEnded());
        ASSERT_EQ(boxes.boxes.size(), 1U);
        EXPECT_EQ(boxes.boxes[0].text, "ポート番号は 1 から 65535 までの数で入力してください。");
        EXPECT_EQ(Ini(), kAllKeys);
        dlg.DestroyForTesting();
    }
}

TEST_F(MailOptionsDlgTest, PortBoundsAreAccepted) {
    // Both ends of the range are accepted and written exactly as typed.
    for (const char* port : {"1", "65535"}) {
        Open();
        SetField(dlg.m_editPort, port);
        PressOk();
        EXPECT_EQ(dlg.EndCode(), IDOK);
        EXPECT_EQ(ReadSetting(kKeySmtpPort, ""), port);
        dlg.DestroyForTesting();
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(MailOptionsDlgTest, BrowseFillsTheCertificateFieldWithTheChosenFile) {
    FileDialogRecorder chooser;
    WriteIni("[KELMAR32]\r\nSMTPCAFILE=/etc/ssl/old.pem\r\n");
    Open();
    chooser.answer = "/home/alice/会社 CA.pem";
    ClickButton(*Control(IDC_BROWSE_CA_FILE));
    ASSERT_EQ(chooser.requests.size(), 1U);
    EXPECT_TRUE(chooser.requests[0].open);
    // The chooser opens at the path currently in the field.
    EXPECT_EQ(chooser.requests[0].initialPath, "/etc/ssl/old.pem");
    EXPECT_EQ(chooser.requests[0].filters,
              (std::vector<std::string>{"PEM 証明書 (*.pem *.crt)", "すべてのファイル (*)"}));
    EXPECT_EQ(dlg.m_editCaFile.GetWindowText(), "/home/alice/会社 CA.pem");

    chooser.answer = std::nullopt;  // Cancel in the chooser
    ClickButton(*Control(IDC_BROWSE_CA_FILE));
    EXPECT_EQ(dlg.m_editCaFile.GetWindowText(), "/home/alice/会社 CA.pem");
    EXPECT_FALSE(dlg.IsEnded());
    // Browsing only fills the field; the file keeps its old value until OK is pressed.
    EXPECT_EQ(ReadSetting(kKeySmtpCaFile, ""), "/etc/ssl/old.pem");
}

}  // namespace
