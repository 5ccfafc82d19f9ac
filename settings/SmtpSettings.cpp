/*
 * Turns the advanced mail keys into SmtpOptions, checking the security before anything else is
 * asked. Port and security are parsed strictly; a bad security stops with a refusal, and only a
 * user with a security other than none leads to a keyring look-up, whose failure reasons become
 * refusal texts.
 */
#include "settings/SmtpSettings.h"

#include "settings/SettingsFile.h"

namespace {
constexpr UINT kHighestPort = 65535;
// Five digits keep the value at most 99999 before the range check, so UINT cannot wrap.
constexpr std::size_t kPortDigitsMax = 5;

// The reason a look-up gave no password, as the delivery's box; empty where
// the delivery's own "not in the keyring" box says it.
std::string LookupRefusal(SecretResult result) {
    // Locked, TimedOut and Failed each get their own text; the other results give empty, NotStored
    // among them because the delivery refuses a missing password itself.
    switch (result) {
        case SecretResult::Locked:
            return "ERROR: キーリングがロックされているため、SMTP のパスワードを読めませんでした。"
                   "キーリングのロックを解除してから、もう一度送信してください\r\n";
        case SecretResult::TimedOut:
            return "ERROR: キーリング(Secret Service)が応答しないため、SMTP のパスワードを"
                   "読めませんでした\r\n";
        case SecretResult::Failed:
            return "ERROR: キーリングから SMTP のパスワードを読めませんでした\r\n";
        case SecretResult::Done:
        case SecretResult::KeptInProcess:
        case SecretResult::NotStored:
        case SecretResult::NoService:
            break;
    }
    return {};
}

std::string SecurityRefusal(const std::string& value) {
    return "ERROR: KELMAR32.INI の SMTPSECURITY の値「" + value +
           "」は使えないため、送信を中止しました。0(なし)、1(STARTTLS)、2(SSL/TLS)の"
           "どれかにしてください\r\n";
}

}  // namespace

SecretKey SmtpSecretKey(const std::string& server, const SmtpOptions& options) {
    return {server, EffectiveSmtpPort(options), options.user};
}

UINT ParseSmtpPort(const std::string& text) {
    if (text.empty() || text.size() > kPortDigitsMax) return 0;
    UINT port = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return 0;
        // "00025" gives 25; "0" gives 0, the same as a missing key.
        port = port * 10 + static_cast<UINT>(c - '0');
    }
    return port <= kHighestPort ? port : 0;
}

std::optional<SmtpSecurity> ParseSmtpSecurity(const std::string& text) {
    // "01", " 1" or "3" give none at all, which ReadSmtpOptions turns into a refusal.
    if (text.empty() || text == "0") return SmtpSecurity::None;
    if (text == "1") return SmtpSecurity::StartTls;
    if (text == "2") return SmtpSecurity::Tls;
    return std::nullopt;
}

SmtpOptions ReadSmtpOptions(const std::string& server, UnlockPrompt prompt) {
    SmtpOptions options;
    options.port = ParseSmtpPort(ReadSetting(kKeySmtpPort, ""));
    const std::string security = ReadSetting(kKeySmtpSecurity, "");
    const std::optional<SmtpSecurity> parsed = ParseSmtpSecurity(security);
    options.user = ReadSetting(kKeySmtpUser, "");
    // User and CA file are read before any early return, so refused options still carry them.
    options.caFile = ReadSetting(kKeySmtpCaFile, "");
    if (!parsed) {
        // Never read as none: the report would go in clear by accident.
        options.refusal = SecurityRefusal(security);
        return options;
    }
    options.security = *parsed;
    // Without a security no password may go out: the keyring is not asked.
    if (options.user.empty() || options.security == SmtpSecurity::None) return options;
    // The key is formed only after port and security are in options, since EffectiveSmtpPort is
    // given the whole options.
    SecretLookup lookup = LookupSmtpPassword(SmtpSecretKey(server, options), prompt);
    if (lookup.found()) {
        options.password = std::move(lookup.password);
    } else {
        options.refusal = LookupRefusal(lookup.result);
    }
    return options;
}
