// The desktop's notifier and tray icon as recorders, for window tests that
// must not reach a real desktop.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/desktop/DesktopNotifier.h"
#include "platform/desktop/TrayIcon.h"

// Stores each notification and each closed key instead of showing anything, and keeps the
// activation handler so a test can call it.
class FakeDesktopNotifier : public IDesktopNotifier {
public:
    void Notify(const DesktopNotification& notification) override { shown.push_back(notification); }
    void Close(const std::string& key) override { closed.push_back(key); }
    // A test clicks the notification by calling activate, which is empty until a handler is set.
    void SetActivationHandler(std::function<void()> handler) override {
        activate = std::move(handler);
    }

    // Only the summaries, in the order shown, for comparing text.
    std::vector<std::string> Summaries() const {
        std::vector<std::string> summaries;
        for (const DesktopNotification& n : shown) summaries.push_back(n.summary);
        return summaries;
    }

    std::vector<DesktopNotification> shown;
    std::vector<std::string> closed;
    std::function<void()> activate;
};

// Keeps the last visibility, look, tooltip and menu set, so a test reads the tray's state instead
// of its history of calls.
class FakeTrayIcon : public ITrayIcon {
public:
    void SetVisible(bool on) override { visible = on; }
    void SetLook(TrayLook value) override { look = value; }
    void SetToolTip(const std::string& text) override { toolTip = text; }
    void SetMenu(TrayMenu value) override { menu = std::move(value); }

    bool visible = false;
    // These defaults hold until the window sets the tray.
    TrayLook look = TrayLook::kUnchecked;
    std::string toolTip;
    TrayMenu menu;
};
