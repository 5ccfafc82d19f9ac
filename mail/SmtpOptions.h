// How the report mail reaches its server beyond the plain dialogue: port,
// transport security and login. The defaults give the plain dialogue to
// port 25.
#pragma once

#include <string>

#include "platform/base/SecretString.h"
#include "platform/base/WinTypes.h"

enum class SmtpSecurity {
    None = 0,      // plain SMTP
    StartTls = 1,  // STARTTLS after the first EHLO (RFC 3207)
    Tls = 2,       // TLS from the first byte (RFC 8314)
};

struct SmtpOptions {
    UINT port = 0;  // 0: the default port of the security
    SmtpSecurity security = SmtpSecurity::None;
    std::string user;       // empty: no authentication
    SecretString password;  // never written anywhere by kelmar; wiped when the options go
    std::string caFile;     // extra trusted certificates (PEM); empty: the system's only
    // Set by whoever read the options when a delivery with them must not
    // start (a setting that cannot be read, no password for the user): the
    // box to show instead, UTF-8. Empty when the delivery may go ahead.
    std::string refusal;
};

// 25, 587 or 465 for None, StartTls and Tls.
UINT DefaultSmtpPort(SmtpSecurity security);

// The port a delivery connects to: options.port, or the security's default.
UINT EffectiveSmtpPort(const SmtpOptions& options);

// True when the options ask for nothing beyond the plain dialogue (HELO).
bool IsPlainDialogue(const SmtpOptions& options);
