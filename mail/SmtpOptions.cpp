/*
 * Picks a delivery's port, an explicit one winning over the security's default, and tells when no
 * security and no user leave just the plain HELO dialogue.
 */
#include "mail/SmtpOptions.h"

UINT DefaultSmtpPort(SmtpSecurity security) {
    switch (security) {
        case SmtpSecurity::StartTls:
            return 587;
        case SmtpSecurity::Tls:
            return 465;
        case SmtpSecurity::None:
            break;
    }
    return 25;
}

UINT EffectiveSmtpPort(const SmtpOptions& options) {
    return options.port != 0 ? options.port : DefaultSmtpPort(options.security);
}

bool IsPlainDialogue(const SmtpOptions& options) {
    return options.security == SmtpSecurity::None && options.user.empty();
}
