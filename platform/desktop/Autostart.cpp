/*
 * Creates, rewrites or removes an XDG autostart desktop entry that starts the program at login.
 * AutostartCommandFor chooses the packaged launcher when the running binary is the packaged one
 * and the settings are in the default folder; otherwise it chooses the running binary, with the
 * settings folder as working directory. AutostartEntryPath names the file after a hash of that
 * folder, so each settings folder has its own entry. SyncAutostartEntry builds the escaped text
 * and writes only when it differs from the file on disk.
 */
#include "platform/desktop/Autostart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

namespace {

constexpr std::string_view kExecReserved = " \t\n\"'\\><~|&;$*?#()`";

// XDG_CONFIG_HOME counts only when it is absolute; otherwise the result is HOME/.config, or
// "/.config" when HOME is unset.
std::string ConfigHome() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') return config;
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.config";
}

// 64-bit FNV-1a: each byte is XORed in and then multiplied by the FNV prime, so the same folder
// text always yields the same entry name.
std::uint64_t Digest(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

// Checks lead bytes and the shape of continuation bytes: 0xC3 0xA9 passes with length 2, since
// 0xC3>>5 is 6 and 0xA9>>6 is 2; a lone 0x80 gets length 0 and fails.
bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c < 0x80           ? 1
                                   : (c >> 5) == 0x6  ? 2
                                   : (c >> 4) == 0xE  ? 3
                                   : (c >> 3) == 0x1E ? 4
                                                      : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return false;
        i += length;
    }
    return true;
}

// A string value: backslash and tab escaped (the paths are absolute, so no
// value starts with a blank, and line breaks are refused before).
std::string StringValue(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += c;
        }
    }
    return out;
}

// One argument of Exec: in double quotes when it holds a reserved
// character, with ", `, $ and \ escaped inside them; % doubled either way.
std::string ExecArgument(std::string_view argument) {
    // Example: /opt/my app/k contains a space, so it is written as "/opt/my app/k"; a % becomes %%
    // whether or not the argument is quoted.
    const bool quote = argument.find_first_of(kExecReserved) != std::string_view::npos;
    std::string out = quote ? "\"" : "";
    for (const char c : argument) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        out += c;
        if (c == '%') out += '%';
    }
    if (quote) out += '"';
    return out;
}

// A path that is empty, spans lines or isn't UTF-8 can't be one key value, so the entry is
// refused.
bool Representable(std::string_view path) {
    return !path.empty() && path.find_first_of("\n\r") == std::string_view::npos && IsUtf8(path);
}

bool MakeDirectories(const std::string& path) {
    // The search starts past the leading slash: for /h/u/.config/autostart it makes /h, /h/u,
    // /h/u/.config, then the whole path; EEXIST counts as success.
    for (std::size_t at = 1; at != std::string::npos;) {
        at = path.find('/', at + 1);
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// A missing or unreadable file reads as empty text, which never equals a generated entry, so the
// sync then writes one.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A new file beside the entry, then renamed over it.
bool WriteWhole(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".new";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const bool closed = close(fd) == 0;
    // The rename swaps the whole file at once, so the old entry stays whole until then; on any
    // failure the temporary file is removed.
    if (written && closed && rename(temporary.c_str(), path.c_str()) == 0) return true;
    unlink(temporary.c_str());
    return false;
}

}  // namespace

ProgramPaths RunningProgramPaths() {
    ProgramPaths paths;
    char buffer[4096];
    // readlink adds no terminating zero; a result that fills the whole buffer may be cut off, so
    // running stays empty then.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n > 0 && static_cast<std::size_t>(n) < sizeof buffer)
        paths.running.assign(buffer, static_cast<std::size_t>(n));
    paths.packaged = KELMAR_PACKAGED_PROGRAM;
    paths.launcher = KELMAR_PACKAGED_LAUNCHER;
    return paths;
}

std::string LauncherSettingsDirectory() {
    return ConfigHome() + "/kelmar";
}

AutostartCommand AutostartCommandFor(const std::string& settingsDirectory,
                                     const ProgramPaths& paths) {
    // Every condition must hold: a packaged binary run with another settings folder still gets its
    // own path plus that folder.
    const bool packaged = !paths.running.empty() && paths.running == paths.packaged &&
                          access(paths.launcher.c_str(), X_OK) == 0 &&
                          settingsDirectory == LauncherSettingsDirectory();
    // An empty directory marks the launcher case: the fixed file kelmar32.desktop, and no Path
    // line.
    if (packaged) return {paths.launcher, ""};
    return {paths.running, settingsDirectory};
}

std::string AutostartEntryPath(const AutostartCommand& command) {
    const std::string folder = ConfigHome() + "/autostart/";
    if (command.directory.empty()) return folder + "kelmar32.desktop";
    // The 9-character prefix, 16 hex digits and ".desktop" come to 33 characters plus the
    // terminating zero, well within 40.
    char name[40];
    std::snprintf(name, sizeof name, "kelmar32-%016llx.desktop",
                  static_cast<unsigned long long>(Digest(command.directory)));
    return folder + name;
}

std::string AutostartEntryText(const AutostartCommand& command) {
    // Empty text tells SyncAutostartEntry that no entry can be written.
    if (!Representable(command.program)) return "";
    if (!command.directory.empty() && !Representable(command.directory)) return "";
    // Exec quoting comes first, then string escaping over its result, so a backslash in a quoted
    // path is written as four backslashes.
    std::string text =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=kelmar\n"
        "Name[ja]=kelmar ネットワーク監視\n"
        "Comment=Watch the hosts of the list from login on\n"
        "Comment[ja]=ログインと同時にホストの監視を始めます\n"
        "Exec=" +
        StringValue(ExecArgument(command.program)) + "\n";
    if (!command.directory.empty()) text += "Path=" + StringValue(command.directory) + "\n";
    text +=
        "Icon=kelmar32\n"
        "Terminal=false\n"
        "X-GNOME-Autostart-enabled=true\n";
    return text;
}

bool SyncAutostartEntry(const std::string& settingsDirectory, bool wanted,
                        const ProgramPaths& paths) {
    const AutostartCommand command = AutostartCommandFor(settingsDirectory, paths);
    const std::string path = AutostartEntryPath(command);
    // Removing an entry that isn't there counts as done.
    if (!wanted) return unlink(path.c_str()) == 0 || errno == ENOENT;
    const std::string text = AutostartEntryText(command);
    if (text.empty()) return false;
    // An identical file is left untouched, so repeated syncs write nothing.
    if (FileText(path) == text) return true;
    // Cutting at the last slash leaves the autostart folder, which is created before the write.
    return MakeDirectories(path.substr(0, path.rfind('/'))) && WriteWhole(path, text);
}
