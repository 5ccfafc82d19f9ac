// Desktop notifications through the freedesktop Desktop Notifications
// service (org.freedesktop.Notifications on the session bus). Every call is
// asynchronous and bounded: the user-interface thread never waits on the
// bus, and a service that never answers costs one call's time-out. Without a
// session bus or a service, notifications go nowhere and nothing fails.
#pragma once

#include <memory>

#include "platform/desktop/DesktopNotifier.h"

class CDBusNotifier : public IDesktopNotifier {
public:
    // The longest a call may wait for the service's answer.
    static constexpr int kCallTimeoutMs = 5000;

    // Connects to the session bus at the first notification, not before.
    CDBusNotifier();
    ~CDBusNotifier() override;
    CDBusNotifier(const CDBusNotifier&) = delete;
    CDBusNotifier& operator=(const CDBusNotifier&) = delete;

    void Notify(const DesktopNotification& notification) override;
    void Close(const std::string& key) override;
    void SetActivationHandler(std::function<void()> handler) override;

    // Calls sent whose answer (or time-out) has not come yet.
    int PendingCallsForTesting() const;

private:
    class Client;
    std::unique_ptr<Client> m_client;
    std::function<void()> m_activation;
    bool m_noBus = false;
};
