/*
 * Provides POSIX helpers that locate the per-user state folder, make folder chains, query, rename
 * and remove paths, and write a file atomically. CAtomicFile is used in the order Open, any number
 * of Appends, then Commit or Abort. Open creates a uniquely named temporary beside the target,
 * Append writes every byte to it, and Commit sets the mode, optionally fsyncs, closes and renames
 * it over the target. A failure records errno in m_error and unlinks the temporary, so the target
 * keeps its old content, and the destructor aborts an uncommitted file. WriteFileAtomically runs
 * that sequence for one buffer.
 */
#include "platform/store/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// The pid is followed by suffixes -0 through -15 before Open gives up.
constexpr int kTemporaryNameAttempts = 16;

std::string BaseNameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    // With no slash the whole path is the base name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    // stat follows links, so a link to a folder counts as one.
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void SyncDirectory(const std::string& dir) {
    // Syncing the folder makes the rename's new entry durable; failures are ignored, since the
    // rename has already happened.
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

std::string UserStateDirectory() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // The base directory rules: a relative path is invalid and ignored.
    if (state != nullptr && state[0] == '/') return state;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return {};
    std::string dir = home;
    // HOME=/home/u gives /home/u/.local/state, and HOME=/ gives /.local/state without a doubled
    // slash.
    if (dir.back() != '/') dir += '/';
    return dir + ".local/state";
}

bool MakeDirectories(const std::string& dir, unsigned mode) {
    if (dir.empty()) return false;
    // Each prefix ending before a "/", then the whole path.
    for (std::size_t slash = dir.find('/', 1); slash != std::string::npos;
         slash = dir.find('/', slash + 1)) {
        // The search starts at 1 so that an absolute path's leading slash yields no empty prefix:
        // "/a/b/c" makes "/a", then "/a/b", then "/a/b/c" below.
        const std::string part = dir.substr(0, slash);
        if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
    }
    if (mkdir(dir.c_str(), mode) != 0 && errno != EEXIST) return false;
    // EEXIST is also returned when a plain file holds the name, so existence alone is not success.
    return IsDirectory(dir);
}

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // "a/b" gives "a", "/x" gives "/", and "x" gives "." from the check above.
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool PathExists(const std::string& path) {
    struct stat info {};
    // lstat does not follow links, so a dangling link counts as existing.
    return lstat(path.c_str(), &info) == 0;
}

std::int64_t FileSize(const std::string& path) {
    struct stat info {};
    // Missing paths, folders and devices all give -1.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    return static_cast<std::int64_t>(info.st_size);
}

bool RenamePath(const std::string& from, const std::string& to, int* error) {
    if (rename(from.c_str(), to.c_str()) == 0) return true;
    if (error) *error = errno;
    return false;
}

bool RemoveFile(const std::string& path) {
    // Any other failure, such as EACCES, gives false.
    return unlink(path.c_str()) == 0 || errno == ENOENT;
}

CAtomicFile::~CAtomicFile() {
    Abort();
}

bool CAtomicFile::Open(const std::string& path) {
    // Any earlier temporary is discarded, and its descriptor closed, before a new one is made.
    Abort();
    m_path = path;
    m_error = 0;
    const std::string dir = DirectoryOf(path);
    // For /d/f.db and pid 42 the first name tried is /d/.f.db.tmp-42-0.
    const std::string stem = dir + "/." + BaseNameOf(path) + ".tmp-" + std::to_string(getpid());
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        m_temporary = stem + "-" + std::to_string(attempt);
        // O_EXCL: nothing already there is followed or reused. 0666: the
        // umask decides, as for any new file, unless Commit sets a mode.
        m_fd = open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0) return true;
        // Only a name clash tries the next suffix; after 16 clashes errno is still EEXIST, which
        // is recorded.
        if (errno != EEXIST) break;
    }
    m_error = errno;
    m_temporary.clear();
    return false;
}

bool CAtomicFile::Append(std::string_view bytes) {
    if (m_fd < 0) return false;
    while (!bytes.empty()) {
        const ssize_t put = write(m_fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            // A write of zero bytes sets no errno, so it is recorded as ENOSPC.
            m_error = put < 0 ? errno : ENOSPC;
            return false;
        }
        // A short write only advances the view; the loop writes the rest.
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

bool CAtomicFile::Commit(unsigned mode, bool durable) {
    if (m_fd < 0) return false;
    // fchmod, not the open's mode: the umask must not take bits the file needs.
    bool done = (mode == kModeOfNewFile || fchmod(m_fd, static_cast<mode_t>(mode)) == 0) &&
                (!durable || fsync(m_fd) == 0);
    // errno here is from whichever of fchmod or fsync failed.
    if (!done) m_error = errno;
    // A close failure is recorded only when nothing failed earlier, so the first error is kept.
    if (close(m_fd) != 0 && done) {
        m_error = errno;
        done = false;
    }
    m_fd = -1;
    // Renaming only after close and fsync means readers see the old file or the whole new one.
    if (done && rename(m_temporary.c_str(), m_path.c_str()) != 0) {
        m_error = errno;
        done = false;
    }
    if (!done) {
        unlink(m_temporary.c_str());
    } else if (durable) {
        SyncDirectory(DirectoryOf(m_path));
    }
    // Cleared so that a later Abort never unlinks a path reused by another file.
    m_temporary.clear();
    return done;
}

void CAtomicFile::Abort() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
    if (!m_temporary.empty()) unlink(m_temporary.c_str());
    m_temporary.clear();
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned mode,
                         bool durable, int* error) {
    CAtomicFile file;
    // Short-circuiting skips later steps after a failure; the destructor's Abort then removes the
    // temporary.
    const bool done = file.Open(path) && file.Append(bytes) && file.Commit(mode, durable);
    if (!done && error) *error = file.Error();
    return done;
}
