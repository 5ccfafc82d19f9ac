// The e-mail switch: refused until the four mail fields hold text, with the
// first empty field's message and the focus put there; EMAILSW written only
// when the switch is accepted or turned off.
#include <ostream>

#include "schedule/MailFieldRules.h"
#include "tests/schedule/ScheduleTestSupport.h"

namespace {

// One row of the switch-on table: four field texts typed in checking order, and the expected
// refusal.
struct SwitchOnCase {
    const char* name;
    const char* fields[4];  // recipient, sender, server, subject
    // When this is nullptr the switch is accepted, and focusField is not looked at.
    const char* message;    // nullptr: accepted
    MailField focusField;   // where the focus goes when refused
};

// Lets gtest print a failing case by its name.
std::ostream& operator<<(std::ostream& out, const SwitchOnCase& c) {
    return out << c.name;
}

// Compared verbatim with the box text, so any change to a message must be made here as well.
constexpr const char* kRecipientMessage = "送信先のメールアドレスを入力してください";
constexpr const char* kSenderMessage = "送信者のメールアドレスを入力してください";
constexpr const char* kServerMessage = "SMTPサーバーのアドレスを入力してください";
constexpr const char* kSubjectMessage = "メールのSubjectが指定されていません";

class MailSwitchOnTest : public ScheduleWindowTest,
                         public testing::WithParamInterface<SwitchOnCase> {
protected:
    // Maps a MailField to the dialog's edit control. The return after the switch covers a value
    // outside the four enumerators.
    CEdit& Field(MailField field) {
        switch (field) {
            case MailField::kRecipient:
                return dlg.m_editTo;
            case MailField::kSender:
                return dlg.m_editFrom;
            case MailField::kServer:
                return dlg.m_editServer;
            case MailField::kSubject:
                return dlg.m_editSubject;
        }
        return dlg.m_editTo;
    }
};

TEST_P(MailSwitchOnTest, ValidatesTheFieldsInOrder) {
    const SwitchOnCase& c = GetParam();
    // "kept" is no value the switch writes, so a refusal that leaves the file alone can be told
    // apart from a write of "0".
    Start({"EMAILSW=kept"});
    const MailField order[] = {MailField::kRecipient, MailField::kSender, MailField::kServer,
                               MailField::kSubject};
    // SetWindowText is used here rather than TypeText because the rows hold full-width and
    // Japanese text, and key clicks type ASCII only.
    for (int i = 0; i < 4; ++i) Field(order[i]).SetWindowText(c.fields[i]);
    ClickButton(dlg.m_checkEmail);

    // Accepted: no box, the box ticked, and EMAILSW written as "1".
    if (c.message == nullptr) {
        EXPECT_TRUE(boxes.boxes.empty());
        EXPECT_EQ(dlg.m_checkEmail.GetCheck(), BST_CHECKED);
        EXPECT_EQ(StoredSetting("EMAILSW"), "1");
        return;
    }
    // Refused: exactly one box, with the first empty field's message; the switch unticked; the
    // focus on that field; EMAILSW untouched.
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(dlg.m_checkEmail.GetCheck(), BST_UNCHECKED);
    EXPECT_TRUE(HasFocus(Field(c.focusField)));
    EXPECT_EQ(StoredSetting("EMAILSW"), "kept");
}

// BlanksPass shows that a field holding only a blank or a full-width blank counts as filled.
// AllEmpty and SenderAndSubjectEmpty show that only the first empty field, in checking order, is
// reported.
INSTANTIATE_TEST_SUITE_P(
    Fields, MailSwitchOnTest,
    testing::Values(
        SwitchOnCase{"AllFilled",
                     {"to@example.jp", "from@example.jp", "127.0.0.1", "件名"},
                     nullptr,
                     MailField::kRecipient},
        SwitchOnCase{"BlanksPass", {" ", " ", " ", "　"}, nullptr, MailField::kRecipient},
        SwitchOnCase{
            "RecipientEmpty", {"", "f", "s", "t"}, kRecipientMessage, MailField::kRecipient},
        SwitchOnCase{"SenderEmpty", {"r", "", "s", "t"}, kSenderMessage, MailField::kSender},
        SwitchOnCase{"ServerEmpty", {"r", "f", "", "t"}, kServerMessage, MailField::kServer},
        SwitchOnCase{"SubjectEmpty", {"r", "f", "s", ""}, kSubjectMessage, MailField::kSubject},
        SwitchOnCase{"AllEmpty", {"", "", "", ""}, kRecipientMessage, MailField::kRecipient},
        SwitchOnCase{
            "SenderAndSubjectEmpty", {"r", "", "s", ""}, kSenderMessage, MailField::kSender}),
    [](const testing::TestParamInfo<SwitchOnCase>& info) { return info.param.name; });

using MailSwitchTest = ScheduleWindowTest;

TEST_F(MailSwitchTest, SwitchingOffWritesZeroWhateverTheFieldsHold) {
    // All four mail fields are absent, so this shows that turning off checks no field.
    Start({"EMAILSW=1"});  // ticked at start, every field empty
    ASSERT_EQ(dlg.m_checkEmail.GetCheck(), BST_CHECKED);
    ClickButton(dlg.m_checkEmail);

    EXPECT_EQ(dlg.m_checkEmail.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(StoredSetting("EMAILSW"), "0");
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(MailSwitchTest, RefusedSwitchCanBeTurnedOnOnceTheFieldIsFilled) {
    Start({"TO=r@example.jp", "FROM=f@example.jp", "SMTP=127.0.0.1"});
    ClickButton(dlg.m_checkEmail);
    ASSERT_EQ(boxes.Texts(), std::vector<std::string>{kSubjectMessage});
    TypeText(dlg.m_editSubject, "alert");  // key clicks: ASCII only
    ClickButton(dlg.m_checkEmail);

    EXPECT_EQ(dlg.m_checkEmail.GetCheck(), BST_CHECKED);
    // Still the one box from the first refusal, so the second click raised none.
    EXPECT_EQ(boxes.boxes.size(), 1U);
    EXPECT_EQ(StoredSetting("EMAILSW"), "1");
}

TEST_F(MailSwitchTest, EmptyingAFieldLaterLeavesTheSwitchOn) {
    Start({"TO=r@example.jp", "FROM=f@example.jp", "SMTP=127.0.0.1", "SUBJECT=s"});
    ClickButton(dlg.m_checkEmail);
    // The fields are checked only when the switch is turned on, so emptying one afterwards does
    // not untick it.
    ClearByKeys(dlg.m_editTo);

    EXPECT_EQ(dlg.m_checkEmail.GetCheck(), BST_CHECKED);
    EXPECT_EQ(StoredSetting("EMAILSW"), "1");
    // StoredSetting's default comes back, so the emptied recipient is not kept as a TO value.
    EXPECT_EQ(StoredSetting("TO"), "(none)");
}

}  // namespace
