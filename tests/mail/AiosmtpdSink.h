// The aiosmtpd sink (smtp_sink.py) as a child process of a test, run by
// Debian's own Python, and what the tests around it share: a temporary
// folder, whole-file reads, and bounded runs of other commands.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

inline constexpr const char* kPython = "/usr/bin/python3";
inline constexpr int kSkipExit = 77;

std::string ReadFile(const std::filesystem::path& path);

// Runs argv[0] (a path) with the arguments and returns its exit status, -1
// when it could not start, ended abnormally or outlived the bound (then killed).
int RunProcess(const std::vector<std::string>& argv, std::chrono::seconds bound);

// The sink: started with a pipe on its standard output, waited for within a
// bound and killed past it.
class SinkProcess {
public:
    // outDir receives the files; extra arguments go after it.
    explicit SinkProcess(const std::filesystem::path& outDir,
                         const std::vector<std::string>& extra = {});
    ~SinkProcess();
    SinkProcess(const SinkProcess&) = delete;
    SinkProcess& operator=(const SinkProcess&) = delete;

    // The port printed on the first line, or 0 when the process ends first.
    unsigned ReadPort();

    // The exit status once the process has ended within the bound; -2 when it
    // is still running, -1 when it did not exit normally.
    int Wait(std::chrono::seconds bound);

    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
    int stdout_ = -1;
    bool exited_ = false;
    int status_ = -1;
};

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};
