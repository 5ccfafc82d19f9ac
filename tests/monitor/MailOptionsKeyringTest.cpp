// The mail settings dialog against a real Secret Service (GNOME Keyring on a
// private bus, see tests/platform/secret/run_with_keyring.sh): OK stores the
// typed password as the item an operator finds with secret-tool, and in no
// file of the settings directory; Cancel leaves the item as it was; an item
// stored by hand is what the dialog shows, hidden, and clearing it removes
// it. With the keyring locked (its own ctest), a password that cannot be
// stored is said and the dialog stays.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/secret/SecretStore.h"
#include "tests/monitor/MailOptionsTestSupport.h"
#include "tests/support/Prerequisite.h"
#include "tests/support/SecretTool.h"

namespace {

class MailOptionsKeyringTest : public MailOptionsDlgTest {
protected:
    void SetUp() override {
        if (std::getenv("KELMAR_TEST_KEYRING") == nullptr) {
            MISSING_PREREQUISITE(
                "needs a keyring: run through tests/platform/secret/run_with_keyring.sh");
        }
        MailOptionsDlgTest::SetUp();
        ASSERT_EQ(ProbeSecretService(), SecretResult::Done);
    }

    std::string Item(unsigned port, const std::string& user) const {
        return "service kelmar32-smtp server " + server + " port " + std::to_string(port) +
               " user " + user;
    }
};

TEST_F(MailOptionsKeyringTest, OkStoresTheTypedPasswordInTheKeyringAndInNoFile) {
    Open();
    EXPECT_EQ(dlg.m_staticPasswordNote.GetWindowText(), "");  // the keyring keeps it
    ChooseSecurity(dlg, 1);                                   // port empty: STARTTLS's 587
    SetField(dlg.m_editUser, "alice");
    const std::string password = UniquePassword("dialog");
    TypeText(dlg.m_editPassword, password);
    PressOk();
    EXPECT_EQ(dlg.EndCode(), IDOK);
    EXPECT_EQ(SecretToolLookup(Item(587, "alice")), password);
    EXPECT_EQ(ReadSetting(kKeySmtpUser, "-"), "alice");
    EXPECT_FALSE(FoundUnder(dir.Path(), password)) << "the password is in a file of the settings";
}

TEST_F(MailOptionsKeyringTest, ShowsAnItemStoredByHandAndCancelLeavesIt) {
    WriteIni("[KELMAR32]\r\nSMTPUSER=carol\r\nSMTPPORT=2525\r\n");
    const std::string byHand = UniquePassword("by-hand");
    ASSERT_TRUE(SecretToolStore(Item(2525, "carol"), byHand));
    Open();
    EXPECT_EQ(dlg.m_editPassword.GetWindowText(), byHand);
    EXPECT_EQ(qobject_cast<QLineEdit*>(dlg.m_editPassword.GetWidget())->echoMode(),
              QLineEdit::Password);
    SetField(dlg.m_editPassword, UniquePassword("typed"));
    PressCancel();
    EXPECT_EQ(dlg.EndCode(), IDCANCEL);
    EXPECT_EQ(SecretToolLookup(Item(2525, "carol")), byHand);
}

TEST_F(MailOptionsKeyringTest, ClearingTheShownPasswordRemovesTheItem) {
    WriteIni("[KELMAR32]\r\nSMTPSECURITY=2\r\nSMTPUSER=dave\r\n");
    ASSERT_TRUE(SecretToolStore(Item(465, "dave"), UniquePassword("to-clear")));
    Open();
    ClearByKeys(dlg.m_editPassword);
    PressOk();
    EXPECT_EQ(dlg.EndCode(), IDOK);
    EXPECT_EQ(SecretToolLookup(Item(465, "dave")), "");
    EXPECT_TRUE(boxes.boxes.empty());
}

// The keyring locked, no display for its unlock dialog: the dialog says
// the stored password cannot be shown; OK with a typed one says it could
// not be stored and stays open, the password kept nowhere; OK with the
// field left empty removes nothing.
TEST_F(MailOptionsKeyringTest, LockedKeyringIsSaidAndTheDialogStays) {
    WriteIni("[KELMAR32]\r\nSMTPSECURITY=1\r\nSMTPUSER=erin\r\n");
    const std::string stored = UniquePassword("locked-away");
    ASSERT_TRUE(SecretToolStore(Item(587, "erin"), stored));
    ASSERT_TRUE(LockKeyring());
    Open();
    EXPECT_EQ(dlg.m_editPassword.GetWindowText(), "");
    EXPECT_EQ(dlg.m_staticPasswordNote.GetWindowText(),
              "キーリングがロックされているため、保管済みのパスワードを表示できません");
    TypeText(dlg.m_editPassword, UniquePassword("typed"));
    PressOk();
    EXPECT_FALSE(dlg.IsEnded());
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"パスワードを保存できませんでした。"
                                                      "キーリングがロックされています。"});
    EXPECT_FALSE(LookupSmtpPassword({server, 587, "erin"}, UnlockPrompt::Never).found());

    ClearByKeys(dlg.m_editPassword);
    PressOk();
    EXPECT_EQ(dlg.EndCode(), IDOK);
    EXPECT_EQ(LookupSmtpPassword({server, 587, "erin"}, UnlockPrompt::Never).result,
              SecretResult::Locked)
        << "an item the dialog never showed was removed";
}

}  // namespace
