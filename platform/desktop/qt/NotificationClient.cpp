/*
 * Talks to the freedesktop notifications service asynchronously, keeping per key the id the
 * service gave, whether a Notify call is unanswered, the notification to send next and whether a
 * close waits. While a call for the key is in flight, Notify and Close only record work;
 * OnNotifyAnswered then sends the waiting notification or the close. The service's signals map ids
 * back to keys: an activation runs onActivated, and a closing forgets the id. m_pending counts
 * calls still waiting for an answer.
 */
#include "platform/desktop/qt/NotificationClient.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>
#include <utility>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");

// The urgency hint's byte values in the specification: 1 is normal and 2 is critical.
constexpr uchar kUrgencyNormal = 1;
constexpr uchar kUrgencyCritical = 2;
// An expiry of -1 lets the server choose; 0 keeps the notification until it is dismissed.
constexpr int kServerExpiry = -1;
constexpr int kNeverExpires = 0;

QString Q(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

NotificationClient::NotificationClient(const QDBusConnection& bus, int timeoutMs)
    : m_bus(bus), m_timeoutMs(timeoutMs) {
    // No sender in the match rules: naming the service would make QtDBus
    // ask the bus for its owner and wait for the answer. Ids not ours are
    // ignored.
    m_bus.connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(OnActionInvoked(uint, QString)));
    m_bus.connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(OnNotificationClosed(uint, uint)));
}

void NotificationClient::Notify(const DesktopNotification& notification) {
    // operator[] creates the key's state on first use, and a new notification cancels any close
    // that is still waiting.
    KeyState& state = m_keys[notification.key];
    state.closeWanted = false;
    if (state.inFlight) {
        // Only the newest waits: two Notify calls during one flight send only the second.
        state.next = notification;
        return;
    }
    Send(notification, state);
}

void NotificationClient::Send(const DesktopNotification& notification, KeyState& state) {
    QVariantMap hints;
    hints.insert(
        QStringLiteral("urgency"),
        QVariant::fromValue<uchar>(notification.critical ? kUrgencyCritical : kUrgencyNormal));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("kelmar32"));
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The key's id is passed as replaces_id, so the service replaces what the key already shows;
    // an id of 0 asks for a new notification.
    call << QStringLiteral("kelmar") << state.id << QStringLiteral("kelmar32")
         << Q(notification.summary) << Q(notification.body)
         << QStringList{kDefaultAction, QStringLiteral("表示")} << hints
         << (notification.critical ? kNeverExpires : kServerExpiry);
    state.inFlight = true;
    ++m_pending;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, m_timeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, key = notification.key](QDBusPendingCallWatcher* finished) {
                const QDBusPendingReply<uint> reply = *finished;
                finished->deleteLater();
                --m_pending;
                OnNotifyAnswered(
                    key, reply.isValid() ? std::optional<uint>(reply.value()) : std::nullopt);
            });
}

// A failed or timed-out call leaves the key showing what it showed before.
void NotificationClient::OnNotifyAnswered(const std::string& key, std::optional<uint> id) {
    const auto it = m_keys.find(key);
    if (it == m_keys.end()) return;
    KeyState& state = it->second;
    state.inFlight = false;
    if (id) state.id = *id;
    if (state.closeWanted) {
        state.closeWanted = false;
        // Resetting the id to 0 first means a later Notify asks for a new notification rather than
        // replacing the closed one.
        if (state.id != 0) SendClose(std::exchange(state.id, 0U));
        return;
    }
    const std::optional<DesktopNotification> next = std::exchange(state.next, std::nullopt);
    if (next) Send(*next, state);
}

void NotificationClient::Close(const std::string& key) {
    const auto it = m_keys.find(key);
    if (it == m_keys.end()) return;
    KeyState& state = it->second;
    // A notification still waiting to be sent is dropped, so a Close after Notify leaves nothing
    // showing.
    state.next.reset();
    if (state.inFlight) {
        state.closeWanted = true;
        return;
    }
    if (state.id != 0) SendClose(std::exchange(state.id, 0U));
}

void NotificationClient::SendClose(uint id) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                       QStringLiteral("CloseNotification"));
    call << id;
    ++m_pending;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, m_timeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                --m_pending;
            });
}

void NotificationClient::OnActionInvoked(uint id, const QString& action) {
    // Only the default action on one of our ids counts; ids of other programs' notifications match
    // no key.
    if (id == 0 || action != kDefaultAction || !onActivated) return;
    for (const auto& [key, state] : m_keys) {
        if (state.id != id) continue;
        onActivated();
        return;
    }
}

// The closed notification's id is cleared, so a later Notify makes a new one and a later Close
// sends nothing.
void NotificationClient::OnNotificationClosed(uint id, uint) {
    if (id == 0) return;
    for (auto& [key, state] : m_keys) {
        if (state.id == id) state.id = 0;
    }
}
