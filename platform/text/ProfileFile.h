// The profile file on disk: a bounded read, and a replacement that is atomic
// (new file in the same directory, fsync, rename(2)), so a failed or
// interrupted write, a full disk included, leaves the old file whole. A
// symbolic link is followed: the file it leads to is replaced beside itself.
// Only where the directory can't be written (EACCES, EPERM, EROFS) is an
// existing file rewritten in place instead: its room is taken first
// (posix_fallocate), so a full disk still leaves it whole, but a crash in the
// middle of that write can leave it torn.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A settings file larger than this is not ours to rewrite.
inline constexpr std::size_t kMaxProfileFileBytes = std::size_t{64} * 1024 * 1024;

enum class ProfileFileState {
    kRead,        // bytes hold the whole file
    kMissing,     // no file at the path
    kTooLarge,    // bytes hold the lines that fit kMaxProfileFileBytes
    kUnreadable,  // not a regular file, or the read failed
};

struct ProfileFileContents {
    ProfileFileState state = ProfileFileState::kMissing;
    std::string bytes;
};

// Reads the file at path. Never blocks on a FIFO or device: only a regular
// file is read.
ProfileFileContents ReadProfileFile(const std::string& path);

// Replaces (or creates) the file at path, or the file its symbolic links lead
// to (a dangling link's target is created), with bytes, keeping an existing
// file's permission bits. Where the directory refuses a temporary file, an
// existing regular file is rewritten in place. False when any step fails;
// the old file is then whole (save an I/O error in the middle of an in-place
// rewrite) and no temporary file is left behind.
bool ReplaceProfileFile(const std::string& path, std::string_view bytes);

// Removes the temporary files that writers of path (or of its link's target)
// left when they died before renaming them: exactly "<name>.tmp<pid>-<n>"
// beside it, of a pid that no longer runs. A live writer's file, or any other
// name, is left alone.
void RemoveDeadWritersTemporaries(const std::string& path);
