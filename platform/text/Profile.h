// The Win32 profile functions over an INI file in code page 932, as the system
// relies on them, and the current directory a profile path is formed from.
// Text in and out is UTF-8. Section and key names compare without regard to
// ASCII case; keys and values are trimmed of white space on reading. Quotes
// are not special: a value reads back as it was written.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/WinTypes.h"

// The value of the first line of key in the first section of that name, or
// defaultValue when the file, section or key is missing or the file cannot be
// read. Either is cut to bufferSize - 1 CP932 bytes on a character boundary,
// as a buffer of bufferSize bytes with its terminating zero would hold it.
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::size_t bufferSize,
                                    const std::string& path);

// Every key of the section once, in file order, each with the value that
// GetPrivateProfileString with the same bufferSize returns for it. One read of
// the file, whatever the number of keys asked about afterwards.
std::vector<std::pair<std::string, std::string>> GetPrivateProfileSection(std::string_view section,
                                                                          std::size_t bufferSize,
                                                                          const std::string& path);

// Sets key to *value, or removes every line of the key when value is null,
// creating the file and the section when missing. A value ends at its first
// line break. Every other byte of the file is kept. FALSE when the path is
// empty, a name cannot be stored, the file cannot be read whole or the new
// file cannot be put in place; the old file is then unchanged.
BOOL WritePrivateProfileString(std::string_view section, std::string_view key,
                               const std::string* value, const std::string& path);

// Removes every line of each of keys from the section in one rewrite, as a
// series of WritePrivateProfileString calls with null values would.
BOOL DeletePrivateProfileKeys(std::string_view section, std::span<const std::string> keys,
                              const std::string& path);

// Copies the current directory and its terminating zero into buffer and
// returns its length; 0 when the directory cannot be found or does not fit
// bufferLength bytes.
DWORD GetCurrentDirectory(DWORD bufferLength, char* buffer);
