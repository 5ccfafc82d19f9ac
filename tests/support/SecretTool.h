// The keyring seen from outside kelmar, for the password tests: secret-tool,
// the desktop's own command with which an operator stores or looks up an
// item by hand, and a search of files for a password that must not be there.
#pragma once

#include <filesystem>
#include <string>

// The first line secret-tool prints for the look-up; empty when none.
std::string SecretToolLookup(const std::string& attributes);
bool SecretToolStore(const std::string& attributes, const std::string& password);

// A password made at run time, so that no test binary holds it.
std::string UniquePassword(const char* tag);

// True when a file under dir (build folders and .git left out) holds text.
bool FoundUnder(const std::filesystem::path& dir, const std::string& text);
