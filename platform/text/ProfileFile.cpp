#include "platform/text/ProfileFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>
#include <string>

namespace {

constexpr int kTemporaryNameAttempts = 16;
// As many links as the kernel follows in one path before it gives ELOOP.
constexpr int kMaxLinks = 40;
constexpr std::string_view kTemporaryMark = ".tmp";
// The largest pid the kernel hands out (PID_MAX_LIMIT).
constexpr long kMaxPid = 4194304;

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

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The file that path names once every symbolic link of its last component is
// followed; the path itself when it is no link or names nothing yet (a
// dangling link's target is made there). nullopt for a loop or a link that
// can't be read.
std::optional<std::string> FinalTarget(std::string path) {
    for (int link = 0; link < kMaxLinks; ++link) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        char target[4096];
        const ssize_t length = readlink(path.c_str(), target, sizeof target);
        if (length <= 0 || static_cast<std::size_t>(length) == sizeof target) return std::nullopt;
        const std::string_view text(target, static_cast<std::size_t>(length));
        path =
            text.front() == '/' ? std::string(text) : DirectoryOf(path) + "/" + std::string(text);
    }
    return std::nullopt;
}

// Takes a decimal number written as std::to_string writes it (no sign, no
// leading zero) from the front of text; nullopt when there is none.
std::optional<long> TakeDecimal(std::string_view& text) {
    const auto digits = std::min(text.find_first_not_of("0123456789"), text.size());
    if (digits == 0 || (digits > 1 && text.front() == '0')) return std::nullopt;
    long number = 0;
    if (std::from_chars(text.data(), text.data() + digits, number).ec != std::errc()) {
        return std::nullopt;
    }
    text.remove_prefix(digits);
    return number;
}

// The writer's pid when entry is exactly "<name>.tmp<pid>-<attempt>", a name
// CreateTemporary gives; nullopt for anything else.
std::optional<pid_t> TemporaryWriter(std::string_view entry, std::string_view name) {
    if (!entry.starts_with(name)) return std::nullopt;
    entry.remove_prefix(name.size());
    if (!entry.starts_with(kTemporaryMark)) return std::nullopt;
    entry.remove_prefix(kTemporaryMark.size());
    const std::optional<long> pid = TakeDecimal(entry);
    if (!pid || *pid <= 0 || *pid > kMaxPid || !entry.starts_with('-')) return std::nullopt;
    entry.remove_prefix(1);
    const std::optional<long> attempt = TakeDecimal(entry);
    if (!attempt || *attempt >= kTemporaryNameAttempts || !entry.empty()) return std::nullopt;
    return static_cast<pid_t>(*pid);
}

bool IsDead(pid_t pid) {
    return kill(pid, 0) != 0 && errno == ESRCH;
}

// Creates a new file beside path; O_EXCL so that nothing already there is
// followed or reused. Mode 0666 lets the umask decide, as for any new file.
// On failure errno says why.
int CreateTemporary(const std::string& path, std::string& name) {
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        name = path + std::string(kTemporaryMark) + std::to_string(getpid()) + "-" +
               std::to_string(attempt);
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
    const int fd = open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Whether the temporary file failed for want of permission to write the
// directory, the one case where rewriting in place keeps settings that could
// not be kept otherwise. A full disk or quota (ENOSPC, EDQUOT) is no such
// case: the in-place write would fail the same way, after changing the file.
bool IsDirectoryUnwritable(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

// Room for size bytes from the start of the file, taken before any byte
// changes, so that a full disk fails here and not halfway through.
bool ReserveRoom(int fd, std::size_t size) {
    return size == 0 || posix_fallocate(fd, 0, static_cast<off_t>(size)) == 0;
}

// The rewrite where no file can be made beside the old one (a directory that
// can't be written holding a file that can): the same file is overwritten
// from its start and cut to the new length, once the room for it is taken.
// Only an existing regular file; O_NONBLOCK so that a FIFO is refused, never
// waited on.
bool RewriteInPlace(const std::string& path, std::string_view bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat info {};
    const bool done = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                      ReserveRoom(fd, bytes.size()) && WriteAll(fd, bytes) &&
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
    // A link stays a link: what is replaced is the file it leads to.
    const std::optional<std::string> target = FinalTarget(path);
    if (!target) return false;
    std::string temporary;
    const int fd = CreateTemporary(*target, temporary);
    if (fd < 0) return IsDirectoryUnwritable(errno) && RewriteInPlace(*target, bytes);
    const bool written = KeepMode(fd, *target) && WriteAll(fd, bytes) && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    if (!written || !closed || rename(temporary.c_str(), target->c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    SyncDirectoryOf(*target);
    return true;
}

void RemoveDeadWritersTemporaries(const std::string& path) {
    const std::optional<std::string> target = FinalTarget(path);
    if (!target) return;
    const std::string name = target->substr(target->rfind('/') + 1);
    DIR* dir = opendir(DirectoryOf(*target).c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir)) {
        const std::optional<pid_t> writer = TemporaryWriter(entry->d_name, name);
        if (writer && IsDead(*writer)) unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
}
