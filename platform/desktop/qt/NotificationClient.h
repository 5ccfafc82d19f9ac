// The client side of the Desktop Notifications protocol over QtDBus: Notify
// with replaces_id per key, CloseNotification, and the ActionInvoked and
// NotificationClosed signals. A key has at most one call under way; a newer
// notification of the key waits for its answer (and its id), and only the
// latest one waits.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/desktop/DesktopNotifier.h"

class NotificationClient : public QObject {
    Q_OBJECT

public:
    NotificationClient(const QDBusConnection& bus, int timeoutMs);

    void Notify(const DesktopNotification& notification);
    void Close(const std::string& key);
    std::function<void()> onActivated;
    int PendingCalls() const { return m_pending; }

private slots:
    void OnActionInvoked(uint id, const QString& action);
    void OnNotificationClosed(uint id, uint reason);

private:
    struct KeyState {
        uint id = 0;  // the service's id of what the key shows; 0: none
        bool inFlight = false;
        bool closeWanted = false;  // Close came while a Notify was under way
        std::optional<DesktopNotification> next;
    };

    void Send(const DesktopNotification& notification, KeyState& state);
    void SendClose(uint id);
    void OnNotifyAnswered(const std::string& key, std::optional<uint> id);

    QDBusConnection m_bus;
    int m_timeoutMs;
    std::map<std::string, KeyState> m_keys;
    int m_pending = 0;
};
