// The report mail: one SMTP delivery of the results list (RFC 5321), with its
// progress shown in eight stages and every failure reported.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "mail/SmtpOptions.h"
#include "platform/base/ProgressBar.h"
#include "platform/base/WinTypes.h"

// Delivers the report through the server's port (25 unless the options name
// another) and returns 1 when the server accepted the message, else 0. The bar runs 0..8 and is
// left at 0 after success, at the failed stage otherwise. Unless quiet, a failure is shown in an
// application message box. readResultLines is asked for the results list (UTF-8, in order) when the
// body is written. A send or receive that fails or times out ends the dialogue at once with the
// socket-error box and sends nothing more; the socket bounds each wait to 60 s without progress and
// the whole delivery to 5 minutes, and its waits repaint. Options that ask for more than the plain
// dialogue (IsPlainDialogue false) take EHLO, TLS and the login first (SecureOpening.h), all of it
// counted as the HELO stage; the port is the options' (EffectiveSmtpPort). Opening lines, when
// there are any, come first in the body, each encoded as a results line, then an empty line and
// the report as it always reads.
int SendLogMail(const std::string& server, const std::string& sender, const std::string& recipient,
                const std::string& subject, int quiet, IProgressBar& progress,
                const std::function<std::vector<std::string>()>& readResultLines,
                const SmtpOptions& options = {}, const std::vector<std::string>& openingLines = {});

// Replaces the port of every delivery; 0 restores the options' port.
void SetSmtpPortForTesting(UINT port);
