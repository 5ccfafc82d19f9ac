#include "settings/SmtpSettings.h"

#include "settings/SettingsFile.h"

namespace {
constexpr UINT kHighestPort = 65535;
constexpr std::size_t kPortDigitsMax = 5;
}  // namespace

SecretKey SmtpSecretKey(const std::string& server, const SmtpOptions& options) {
    return {server, EffectiveSmtpPort(options), options.user};
}

UINT ParseSmtpPort(const std::string& text) {
    if (text.empty() || text.size() > kPortDigitsMax) return 0;
    UINT port = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return 0;
        port = port * 10 + static_cast<UINT>(c - '0');
    }
    return port <= kHighestPort ? port : 0;
}

SmtpSecurity ParseSmtpSecurity(const std::string& text) {
    if (text == "1") return SmtpSecurity::StartTls;
    if (text == "2") return SmtpSecurity::Tls;
    return SmtpSecurity::None;
}

SmtpOptions ReadSmtpOptions(const std::string& server) {
    SmtpOptions options;
    options.port = ParseSmtpPort(ReadSetting(kKeySmtpPort, ""));
    options.security = ParseSmtpSecurity(ReadSetting(kKeySmtpSecurity, ""));
    options.user = ReadSetting(kKeySmtpUser, "");
    options.caFile = ReadSetting(kKeySmtpCaFile, "");
    if (!options.user.empty()) {
        options.password = LookupSmtpPassword(SmtpSecretKey(server, options)).value_or("");
    }
    return options;
}
