// The file operations the history and the metrics need: where per-user state
// lives (XDG Base Directory: $XDG_STATE_HOME, else ~/.local/state), folders
// made on the way to a file, renames and sizes, and a whole file written
// atomically (a temporary beside it, then rename(2)), so that a reader never
// sees half of it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// $XDG_STATE_HOME when it is an absolute path, else $HOME/.local/state;
// empty when neither can be found.
std::string UserStateDirectory();

// Makes dir and every missing folder above it with mode (before the umask).
// True when dir exists as a folder afterwards.
bool MakeDirectories(const std::string& dir, unsigned mode);

// The folder part of a path: "." when it has none.
std::string DirectoryOf(const std::string& path);

bool PathExists(const std::string& path);
// The size of a regular file, or -1.
std::int64_t FileSize(const std::string& path);
// rename(2); errno in *error on failure.
bool RenamePath(const std::string& from, const std::string& to, int* error = nullptr);
// unlink(2); true also when there was nothing to remove.
bool RemoveFile(const std::string& path);

// A file written whole or not at all: the bytes go to a new temporary file in
// the target's folder, which Commit gives the mode and renames over the
// target. Dropped without Commit, the temporary is removed and the target is
// as it was. The temporary's name starts with "." and does not end like the
// target, so that a reader scanning the folder by suffix skips it.
// Commit's mode for a file that takes what the umask leaves of 0666.
inline constexpr unsigned kModeOfNewFile = 0;

class CAtomicFile {
public:
    CAtomicFile() = default;
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // False (errno in Error()) when no temporary can be made.
    bool Open(const std::string& path);
    bool Append(std::string_view bytes);
    // durable: fsync the file and its folder, for a file that must survive
    // a power cut; a file rewritten every minute needn't.
    bool Commit(unsigned mode, bool durable);
    void Abort();
    int Error() const { return m_error; }

private:
    std::string m_path;
    std::string m_temporary;
    int m_fd = -1;
    int m_error = 0;
};

// One call of the above: the whole of bytes as path with mode; false (errno
// in *error) when any step failed, the old file then untouched.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned mode,
                         bool durable, int* error = nullptr);
