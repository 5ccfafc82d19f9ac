// The desktop entry in $XDG_CONFIG_HOME/autostart/ (~/.config/autostart) that
// starts kelmar at login in its settings directory (XDG Autostart, Desktop
// Entry standard 1.5).
#pragma once

#include <string>

// Where this program and the package's launcher are.
struct ProgramPaths {
    std::string running;   // the running executable
    std::string packaged;  // where the package installs the program
    std::string launcher;  // the package's launcher (starts it in its settings folder)
};

// What the entry starts, and where.
struct AutostartCommand {
    std::string program;
    // Path= of the entry; empty for the launcher, which picks its own folder.
    std::string directory;
};

ProgramPaths RunningProgramPaths();

// The launcher's settings folder: $XDG_CONFIG_HOME/kelmar when that is an
// absolute path, else $HOME/.config/kelmar.
std::string LauncherSettingsDirectory();

// Through the launcher when the packaged program runs on the launcher's own
// settings folder and the launcher is there; else the running program with
// the settings directory as its working directory.
AutostartCommand AutostartCommandFor(const std::string& settingsDirectory,
                                     const ProgramPaths& paths);

// The entry's file: kelmar32.desktop for the launcher, else one named after
// a digest of the directory, so that each settings directory has its own.
std::string AutostartEntryPath(const AutostartCommand& command);

// The entry's text; empty when a path cannot be written into one (a line
// break, or text that is not UTF-8).
std::string AutostartEntryText(const AutostartCommand& command);

// Writes the entry for the settings directory when wanted (creating the
// folder, replacing the file whole, untouched when it already reads so),
// else removes it when it is there. False when that failed.
bool SyncAutostartEntry(const std::string& settingsDirectory, bool wanted,
                        const ProgramPaths& paths = RunningProgramPaths());
