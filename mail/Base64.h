// Base64 (RFC 4648, with padding) for the SMTP AUTH exchanges.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/SecretString.h"

std::string Base64Encode(std::string_view bytes);

// prefix, the bytes base64 encoded, and CRLF: one command line of an AUTH
// exchange, built in secret memory with no other copy made.
SecretString Base64Line(std::string_view prefix, std::string_view bytes);
