// The icon in the desktop's tray (a StatusNotifierItem on today's desktops):
// three looks drawn from the window icon, a tooltip and a small menu.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/base/WinTypes.h"

enum class TrayLook {
    kUnchecked,  // no host judged yet: the icon in grey
    kAllUp,      // a green mark
    kSomeDown,   // a red mark
};

// The menu's items; each runs on the user-interface thread.
struct TrayMenu {
    std::function<void()> showWindow;  // also a click on the icon
    std::function<void()> pingNow;
    std::function<bool()> scheduleOn;  // the switch's state when the menu opens
    std::function<void()> toggleSchedule;
    std::function<void()> quit;
};

class ITrayIcon {
public:
    virtual ~ITrayIcon() = default;
    // Where the desktop has no tray nothing shows, and nothing fails.
    virtual void SetVisible(bool visible) = 0;
    virtual void SetLook(TrayLook look) = 0;
    virtual void SetToolTip(const std::string& text) = 0;
    virtual void SetMenu(TrayMenu menu) = 0;
};

// The tray icon over Qt's QSystemTrayIcon, its looks drawn from the icon.
std::unique_ptr<ITrayIcon> CreateTrayIcon(HICON windowIcon);
