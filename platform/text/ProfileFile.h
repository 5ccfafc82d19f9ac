// The profile file on disk: a bounded read, and a replacement that is atomic
// (new file in the same directory, fsync, rename(2)), so a failed or
// interrupted write leaves the old file whole. Where no new file can be made
// in the directory, an existing file is rewritten in place instead (write,
// truncate, fsync): the settings are still kept, but a crash in the middle of
// that write can leave the file torn.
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

// Replaces (or creates) the file at path with bytes, keeping an existing
// file's permission bits. Where no temporary file can be created beside it,
// an existing regular file is rewritten in place. False when any step fails;
// no temporary file is left behind, and after a failed atomic replacement the
// old file is untouched.
bool ReplaceProfileFile(const std::string& path, std::string_view bytes);
