// Desktop notifications: one per key, replaced rather than stacked, shown by
// the desktop's notification service.
#pragma once

#include <functional>
#include <string>

struct DesktopNotification {
    std::string key;  // notifications with the same key replace each other
    std::string summary;
    std::string body;
    // Critical: urgent and shown until dismissed; otherwise of normal urgency
    // for as long as the service chooses.
    bool critical = false;
};

class IDesktopNotifier {
public:
    virtual ~IDesktopNotifier() = default;
    // Shows the notification, or replaces the one its key shows. Never waits:
    // what the service does with it, or whether there is one, is not reported.
    virtual void Notify(const DesktopNotification& notification) = 0;
    // Takes the notification of the key away, when one shows.
    virtual void Close(const std::string& key) = 0;
    // What runs when the operator activates one of the notifications.
    virtual void SetActivationHandler(std::function<void()> handler) = 0;
};
