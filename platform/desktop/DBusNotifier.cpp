/*
 * Connects to the session bus only when the first notification arrives, then hands every
 * notification to a NotificationClient. The activation handler is kept here so that a client made
 * later still receives it. When the bus is not connected, m_noBus makes every later Notify return
 * at once.
 */
#include "platform/desktop/DBusNotifier.h"

#include <QDBusConnection>
#include <utility>

#include "platform/desktop/qt/NotificationClient.h"

class CDBusNotifier::Client : public NotificationClient {
public:
    using NotificationClient::NotificationClient;
};

CDBusNotifier::CDBusNotifier() = default;

CDBusNotifier::~CDBusNotifier() = default;

void CDBusNotifier::Notify(const DesktopNotification& notification) {
    if (m_noBus) return;
    if (!m_client) {
        // Without a bus the connection fails at once; it is not tried again.
        const QDBusConnection bus = QDBusConnection::sessionBus();
        m_noBus = !bus.isConnected();
        if (m_noBus) return;
        m_client = std::make_unique<Client>(bus, kCallTimeoutMs);
        m_client->onActivated = m_activation;
    }
    m_client->Notify(notification);
}

void CDBusNotifier::Close(const std::string& key) {
    if (m_client) m_client->Close(key);
}

void CDBusNotifier::SetActivationHandler(std::function<void()> handler) {
    m_activation = std::move(handler);
    // A client made later gets m_activation when it is created.
    if (m_client) m_client->onActivated = m_activation;
}

int CDBusNotifier::PendingCallsForTesting() const {
    return m_client ? m_client->PendingCalls() : 0;
}
