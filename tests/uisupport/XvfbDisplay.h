// An Xvfb server of a test's own, and what drives a real window on it:
// programs started with their output on /dev/null, clicks and keys sent by
// xdotool through the X server.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include <QPoint>

class QWidget;

inline constexpr const char* kXvfb = "/usr/bin/Xvfb";
inline constexpr const char* kXdotool = "/usr/bin/xdotool";

// Starts a program (argv[0] a path) with its standard output and error on
// /dev/null, or on outFile when one is named, and an optional pipe end as
// descriptor 3; -1 when it did not start.
pid_t Spawn(const std::vector<std::string>& args, int displayFd = -1,
            const std::string& outFile = "");

// Runs a program to its end (bounded by 10 s) and returns what it wrote on
// its standard output; empty when it failed.
std::string RunForOutput(const std::vector<std::string>& args);

// The server on a free display it picks itself; nothing started when
// start is false (the test skips before it needs one).
class XvfbDisplay {
public:
    explicit XvfbDisplay(bool start = true);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool Ready() const { return m_missing.empty(); }
    const std::string& Missing() const { return m_missing; }
    const std::string& Display() const { return m_display; }

private:
    static std::string ReadDisplay(int fd);

    pid_t m_pid = -1;
    std::string m_display;
    std::string m_missing = "Xvfb could not be started";
};

// A click through the X server at a point of the widget (button 1 left, 3
// right); returns once the server has it. The server takes xdotool's test
// input in order, so the click lands where the move put the pointer.
bool XClickAt(QWidget* widget, QPoint point, int button = 1);
// A left click at the middle of the widget.
bool XClick(QWidget* widget);
// xdotool with these arguments, to its end.
bool Xdotool(std::vector<std::string> args);
// A key (an xdotool key name such as "Return") through the X server to the
// window that has the input focus.
bool XKey(const std::string& key);
