#include "platform/text/ProfileFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace {

constexpr int kTemporaryNameAttempts = 16;

// Reads at most limit + 1 bytes, so that a larger file shows as one.
bool ReadUpTo(int fd, std::size_t limit, std::string& bytes) {
    char chunk[65536];
    while (bytes.size() <= limit) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return true;
}

// Keeps the whole lines of an over-long file that fit the limit.
void CutToWholeLines(std::string& bytes) {
    bytes.resize(kMaxProfileFileBytes);
    const auto newline = bytes.rfind('\n');
    bytes.resize(newline == std::string::npos ? 0 : newline + 1);
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

// Creates a new file beside path; O_EXCL so that nothing already there is
// followed or reused. Mode 0666 lets the umask decide, as for any new file.
int CreateTemporary(const std::string& path, std::string& name) {
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        name = path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Gives the new file the old one's permission bits, when there is an old one.
bool KeepMode(int fd, const std::string& path) {
    struct stat old {};
    if (stat(path.c_str(), &old) != 0) return errno == ENOENT;
    return fchmod(fd, old.st_mode & 07777) == 0;
}

// Makes the rename itself durable; the file is already replaced, so a
// failure here changes nothing for the caller.
void SyncDirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : path.substr(0, slash);
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// The rewrite where no file can be made beside the old one (a directory that
// can't be written holding a file that can): the same file is overwritten
// from its start and cut to the new length. Only an existing regular file;
// O_NONBLOCK so that a FIFO is refused, never waited on.
bool RewriteInPlace(const std::string& path, std::string_view bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat info {};
    const bool done = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && WriteAll(fd, bytes) &&
                      ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && fsync(fd) == 0;
    return close(fd) == 0 && done;
}

}  // namespace

ProfileFileContents ReadProfileFile(const std::string& path) {
    ProfileFileContents contents;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        contents.state =
            errno == ENOENT ? ProfileFileState::kMissing : ProfileFileState::kUnreadable;
        return contents;
    }
    struct stat info {};
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (regular) {
        contents.bytes.reserve(
            std::min(static_cast<std::size_t>(info.st_size), kMaxProfileFileBytes) + 1);
    }
    const bool read = regular && ReadUpTo(fd, kMaxProfileFileBytes, contents.bytes);
    close(fd);
    if (!read) {
        contents.bytes.clear();
        contents.state = ProfileFileState::kUnreadable;
    } else if (contents.bytes.size() > kMaxProfileFileBytes) {
        CutToWholeLines(contents.bytes);
        contents.state = ProfileFileState::kTooLarge;
    } else {
        contents.state = ProfileFileState::kRead;
    }
    return contents;
}

bool ReplaceProfileFile(const std::string& path, std::string_view bytes) {
    std::string temporary;
    const int fd = CreateTemporary(path, temporary);
    if (fd < 0) return RewriteInPlace(path, bytes);
    const bool written = KeepMode(fd, path) && WriteAll(fd, bytes) && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    if (!written || !closed || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    SyncDirectoryOf(path);
    return true;
}
