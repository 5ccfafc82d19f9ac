// The keyring seen from outside kelmar, for the password tests: secret-tool,
// the desktop's own command with which an operator stores or looks up an
// item by hand; the keyring's lock and its daemon stopped, as a desktop can
// leave them; the unlock dialogs it is asked for; and searches of files and
// of this process's memory for a password that must not be there.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

// The first line secret-tool prints for the look-up; empty when none.
std::string SecretToolLookup(const std::string& attributes);
bool SecretToolStore(const std::string& attributes, const std::string& password);

// A password made at run time, so that no test binary holds it.
std::string UniquePassword(const char* tag);

// True when a file under dir (build folders and .git left out) holds text.
bool FoundUnder(const std::filesystem::path& dir, const std::string& text);

// Locks the keyring's login collection, as its "lock" command would; no
// dialog can unlock it again in a run without a display.
bool LockKeyring();

// The keyring daemon of run_with_keyring.sh stopped (SIGSTOP) for the scope:
// it holds every call unanswered, as a hung daemon does.
class StoppedKeyring {
public:
    StoppedKeyring();
    ~StoppedKeyring();
    StoppedKeyring(const StoppedKeyring&) = delete;
    StoppedKeyring& operator=(const StoppedKeyring&) = delete;
    bool stopped() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

// Records the unlock dialogs asked of the keyring on the session bus (calls
// of org.freedesktop.Secret.Prompt.Prompt) through dbus-monitor.
class PromptWatch {
public:
    PromptWatch();  // returns once the monitor sees the bus
    ~PromptWatch();
    PromptWatch(const PromptWatch&) = delete;
    PromptWatch& operator=(const PromptWatch&) = delete;
    bool watching() const { return watching_; }
    // The Prompt calls seen so far.
    int Prompts() const;

private:
    pid_t pid_ = -1;
    std::filesystem::path log_;
    bool watching_ = false;
};

// The bytes of a text kept shifted by one, so that the copy a search holds
// never matches what it looks for.
std::string Shifted(std::string_view text);

// True when a readable, writable mapping of this process (of at most 1 GiB)
// holds the text whose Shifted form is given.
bool FoundInMemory(const std::string& shifted);

// True when the page at address is left out of core dumps (VmFlags "dd").
bool ExcludedFromCoreDumps(const void* address);
