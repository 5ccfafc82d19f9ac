// The advanced mail settings of KELMAR32.INI (SMTPPORT, SMTPSECURITY,
// SMTPUSER, SMTPCAFILE) read into the delivery's options, with the password
// from the Secret Service.
#pragma once

#include <optional>
#include <string>

#include "mail/SmtpOptions.h"
#include "platform/secret/SecretStore.h"

// The password item's key: the server as typed, the port a delivery uses
// (EffectiveSmtpPort) and the user.
SecretKey SmtpSecretKey(const std::string& server, const SmtpOptions& options);

// The options the settings give: a port outside 1-65535 or not all digits is
// the security's default; an empty or missing security is none. With a user
// and a security, the password stored under SmtpSecretKey, asked for with
// the prompt given. The options carry a refusal when SMTPSECURITY holds
// anything but 0, 1 or 2, or when the keyring could not give the password
// (locked, silent, failing); a password that is simply not stored is left
// empty, for the delivery to refuse.
SmtpOptions ReadSmtpOptions(const std::string& server, UnlockPrompt prompt);

// SMTPPORT's value read as a port: 0 (the default) unless 1-65535 in digits.
UINT ParseSmtpPort(const std::string& text);

// SMTPSECURITY's value read as a security: empty is none; none at all for
// anything but "0", "1" or "2".
std::optional<SmtpSecurity> ParseSmtpSecurity(const std::string& text);
