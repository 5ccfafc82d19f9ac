// The advanced mail settings of KELMAR32.INI (SMTPPORT, SMTPSECURITY,
// SMTPUSER, SMTPCAFILE) read into the delivery's options, with the password
// from the Secret Service.
#pragma once

#include <string>

#include "mail/SmtpOptions.h"
#include "platform/secret/SecretStore.h"

// The password item's key: the server as typed, the port a delivery uses
// (EffectiveSmtpPort) and the user.
SecretKey SmtpSecretKey(const std::string& server, const SmtpOptions& options);

// The options the settings give: a port outside 1-65535 or not all digits is
// the security's default; a security other than 1 or 2 is none. With a user,
// the password stored under SmtpSecretKey (empty when none is).
SmtpOptions ReadSmtpOptions(const std::string& server);

// SMTPPORT's value read as a port: 0 (the default) unless 1-65535 in digits.
UINT ParseSmtpPort(const std::string& text);

// SMTPSECURITY's value read as a security.
SmtpSecurity ParseSmtpSecurity(const std::string& text);
