/*
 * Drives the desktop keyring from outside the program through secret-tool, dbus-send, dbus-monitor
 * and signals. It also searches files and this process's memory for a password. FoundInMemory
 * searches for a Shifted copy of the text and compares bytes through the shift, so the search
 * itself never holds the plain text. PromptWatch runs a dbus-monitor child whose output goes to a
 * temporary file, which Prompts reads back.
 */
#include "tests/support/SecretTool.h"

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "tests/support/ChildWait.h"

std::string SecretToolLookup(const std::string& attributes) {
    // NOLINTNEXTLINE(bugprone-command-processor): the tests' own commands, no outside input
    FILE* out = popen(("secret-tool lookup " + attributes + " 2>/dev/null").c_str(), "r");
    if (out == nullptr) return "";
    char line[256] = {};
    // Only the first line is read, at most 255 characters, and its trailing newline is kept.
    const bool read = std::fgets(line, sizeof line, out) != nullptr;
    pclose(out);
    return read ? line : "";
}

bool SecretToolStore(const std::string& attributes, const std::string& password) {
    // NOLINTNEXTLINE(bugprone-command-processor): the tests' own commands, no outside input
    FILE* in = popen(("secret-tool store --label=kelmar " + attributes).c_str(), "w");
    if (in == nullptr) return false;
    // The password is written to the command's standard input without a newline. Success means the
    // command exited with status 0.
    std::fputs(password.c_str(), in);
    return pclose(in) == 0;
}

std::string UniquePassword(const char* tag) {
    // The process id keeps passwords from parallel test processes apart; the rand value varies
    // them within one process.
    return std::string("pw-") + tag + "-" + std::to_string(getpid()) + "-" +
           std::to_string(std::rand());
}

bool FoundUnder(const std::filesystem::path& dir, const std::string& text) {
    namespace fs = std::filesystem;
    std::error_code error;
    // Any iteration error ends the walk, and the function returns false.
    for (auto it = fs::recursive_directory_iterator(dir, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (it->is_directory() && (name == ".git" || name == "build")) {
            it.disable_recursion_pending();
            continue;
        }
        // Non-regular files and files over 64 MiB are skipped; other files are read whole into
        // memory.
        if (!it->is_regular_file() || it->file_size() > (64U << 20)) continue;
        std::ifstream in(it->path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        if (bytes.find(text) != std::string::npos) return true;
    }
    return false;
}

bool LockKeyring() {
    // NOLINTNEXTLINE(bugprone-command-processor): the tests' own commands, no outside input
    return std::system(
               "dbus-send --session --print-reply --dest=org.freedesktop.secrets "
               "/org/freedesktop/secrets org.freedesktop.Secret.Service.Lock "
               "array:objpath:/org/freedesktop/secrets/collection/login >/dev/null 2>&1") == 0;
}

StoppedKeyring::StoppedKeyring() {
    const char* pid = std::getenv("KELMAR_TEST_KEYRING_PID");
    if (pid == nullptr) return;
    // A value that is not a number parses as 0. Like a failed SIGSTOP, it leaves pid_ at -1, so
    // stopped() is false and nothing is resumed.
    pid_ = static_cast<pid_t>(std::strtol(pid, nullptr, 10));
    if (pid_ <= 0 || kill(pid_, SIGSTOP) != 0) pid_ = -1;
}

StoppedKeyring::~StoppedKeyring() {
    if (pid_ > 0) kill(pid_, SIGCONT);
}

PromptWatch::PromptWatch() {
    char path[] = "/tmp/kelmar-prompts-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return;
    log_ = path;
    pid_ = fork();
    // In the child, stdout and stderr go to the log. Exit status 127 reports an exec that failed.
    if (pid_ == 0) {
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        execlp("dbus-monitor", "dbus-monitor", "--session",
               "type='method_call',interface='org.freedesktop.Secret.Prompt',member='Prompt'",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fd);
    if (pid_ < 0) return;
    // dbus-monitor gives up its bus name once it has become a monitor.
    for (int tries = 0; tries < 100 && !watching_; ++tries) {
        std::ifstream in(log_);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        // Up to 100 checks, 50 ms apart, for about five seconds. watching_ stays false if the
        // monitor never reports NameLost.
        watching_ = text.find("member=NameLost") != std::string::npos;
        if (!watching_) usleep(50 * 1000);
    }
}

PromptWatch::~PromptWatch() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // The log is removed only after the monitor has been stopped and waited for.
        WaitForChild(pid_, 5000);
    }
    if (!log_.empty()) unlink(log_.c_str());
}

int PromptWatch::Prompts() const {
    std::ifstream in(log_);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    int count = 0;
    for (std::size_t at = text.find("member=Prompt"); at != std::string::npos;
         at = text.find("member=Prompt", at + 1)) {
        ++count;
    }
    return count;
}

std::string Shifted(std::string_view text) {
    std::string shifted(text);
    for (char& c : shifted) c = static_cast<char>(c + 1);
    return shifted;
}

namespace {

struct Mapping {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    std::string perms;
    std::string name;
};

// One line of /proc/self/maps: "start-end perms offset dev inode [name]".
bool ParseMapping(const std::string& line, Mapping& out) {
    std::istringstream in(line);
    std::string range, offset, device, inode;
    if (!(in >> range >> out.perms >> offset >> device >> inode)) return false;
    // Anonymous mappings have no name column, so name is left empty.
    std::getline(in >> std::ws, out.name);
    const std::size_t dash = range.find('-');
    if (dash == std::string::npos) return false;
    out.start = std::stoull(range.substr(0, dash), nullptr, 16);
    out.end = std::stoull(range.substr(dash + 1), nullptr, 16);
    return true;
}

// Whether bytes hold the text whose shifted form is given (each byte one less).
bool HoldsUnshifted(const char* bytes, std::size_t size, const std::string& shifted) {
    // The caller guarantees shifted is not empty. Shifted "qx" makes this look for "pw".
    const char first = static_cast<char>(shifted[0] - 1);
    for (const char* at = bytes; size >= shifted.size();) {
        // The search covers only the start positions where the whole text still fits.
        const char* hit =
            static_cast<const char*>(std::memchr(at, first, size - shifted.size() + 1));
        if (hit == nullptr) return false;
        std::size_t i = 1;
        while (i < shifted.size() && static_cast<char>(hit[i] + 1) == shifted[i]) ++i;
        if (i == shifted.size()) return true;
        // The search resumes one byte past the failed candidate.
        size -= static_cast<std::size_t>(hit + 1 - at);
        at = hit + 1;
    }
    return false;
}

}  // namespace

bool FoundInMemory(const std::string& shifted) {
    if (shifted.empty()) return false;
    std::ifstream maps("/proc/self/maps");
    const int mem = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (mem < 0) return false;
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    constexpr std::uintptr_t kMappingMax = std::uintptr_t{1} << 30;
    std::vector<char> chunk(kChunk + shifted.size());
    bool found = false;
    for (std::string line; !found && std::getline(maps, line);) {
        Mapping m;
        // Past a gigabyte a mapping is a reservation (the sanitizers' shadow
        // memory), not data of this process.
        if (!ParseMapping(line, m) || m.perms.size() < 2 || m.perms[0] != 'r' ||
            m.perms[1] != 'w' || m.name.starts_with("[v") || m.end - m.start > kMappingMax) {
            continue;
        }
        // Chunks overlap by the text's length, so no match is split.
        for (std::uintptr_t at = m.start; !found && at < m.end; at += kChunk) {
            // Each read is up to kChunk + length − 1 bytes, while at advances by kChunk.
            const std::size_t want =
                std::min<std::uintptr_t>(kChunk + shifted.size() - 1, m.end - at);
            // Through /proc/self/mem, the file offset is the virtual address. A failed or empty
            // read abandons the rest of that mapping.
            const ssize_t got = pread(mem, chunk.data(), want, static_cast<off_t>(at));
            if (got <= 0) break;
            found = HoldsUnshifted(chunk.data(), static_cast<std::size_t>(got), shifted);
        }
    }
    // The buffer may hold the found text, so it is cleared before it is released.
    explicit_bzero(chunk.data(), chunk.size());
    close(mem);
    return found;
}

bool ExcludedFromCoreDumps(const void* address) {
    const auto target = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        Mapping m;
        // Field names such as "AnonHugePages:" also start with a hex digit. A mapping header is
        // told apart by its '-' within the first 17 characters.
        if (std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 17 &&
            ParseMapping(line, m)) {
            inside = m.start <= target && target < m.end;
        } else if (inside && line.starts_with("VmFlags:")) {
            // The appended space lets " dd " match when it is the last flag. An address in no
            // mapping gives false.
            return (line + " ").find(" dd ") != std::string::npos;
        }
    }
    return false;
}
