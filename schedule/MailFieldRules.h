// The e-mail switch's test of the four mail fields and the test send's texts.
#pragma once

#include <array>
#include <string>

// The four mail fields in the order they are tested.
enum class MailField { kRecipient, kSender, kServer, kSubject };

struct MailFieldRule {
    MailField field;
    const char* message;  // shown when the field is empty
};

inline constexpr std::array<MailFieldRule, 4> kMailFieldRules{{
    {MailField::kRecipient, "送信先のメールアドレスを入力してください"},
    {MailField::kSender, "送信者のメールアドレスを入力してください"},
    {MailField::kServer, "SMTPサーバーのアドレスを入力してください"},
    {MailField::kSubject, "メールのSubjectが指定されていません"},
}};

inline constexpr const char* kTestSendLine = "----- テスト送信ログ -----";
inline constexpr const char* kTestSendSubject = "テスト送信";
