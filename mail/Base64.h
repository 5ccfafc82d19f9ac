// Base64 (RFC 4648, with padding) for the SMTP AUTH exchanges.
#pragma once

#include <string>
#include <string_view>

std::string Base64Encode(std::string_view bytes);
