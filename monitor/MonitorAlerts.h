// The monitor window's alerts: the one gate, fed by every probe the window
// makes, with the desktop and mail channels behind it as the notification
// settings ask, the webhook targets, and the tray icon showing the hosts'
// states.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "alert/AlertClock.h"
#include "alert/AlertGate.h"
#include "hook/HookChannel.h"
#include "monitor/CheckObserver.h"
#include "monitor/DesktopAlertChannel.h"
#include "monitor/MailAlertChannel.h"
#include "platform/desktop/DesktopNotifier.h"
#include "platform/desktop/TrayIcon.h"
#include "settings/NotifySettings.h"

class CMonitorAlerts : public ICheckObserver {
public:
    CMonitorAlerts();
    ~CMonitorAlerts() override;
    CMonitorAlerts(const CMonitorAlerts&) = delete;
    CMonitorAlerts& operator=(const CMonitorAlerts&) = delete;

    // Where notifications and the tray icon go; none (the default): nowhere.
    // Both must outlive this.
    void UseDesktop(IDesktopNotifier* notifier, ITrayIcon* tray);
    // The rules for the gate, which channels listen, whether the tray shows.
    void Apply(const NotifySettings& settings);
    // The host list after each load (texts as the probes see them).
    void SetHosts(const std::vector<std::string>& hosts);

    void OnProbe(CheckKind kind, const ProbeOutcome& outcome) override;
    void OnCheckEnded(CheckKind kind) override;

    // A further channel (a webhook sender) beside the desktop and the mail:
    // it hears every batch from now on and must outlive this or be removed.
    void AddChannel(IAlertChannel* channel) { m_gate.AddChannel(channel); }
    void RemoveChannel(IAlertChannel* channel) { m_gate.RemoveChannel(channel); }
    // The history's record of every change of state (CAlertGate::SetChangeListener).
    void SetChangeListener(IAlertChannel* listener) { m_gate.SetChangeListener(listener); }

    bool InQuietHoursNow() const { return m_gate.InQuietHoursNow(); }
    CMailAlertChannel& Mail() { return m_mail; }
    // The webhook targets, which hear every batch (none: nothing is sent).
    CHookChannel& Hooks() { return m_hooks; }
    const CAlertGate& Gate() const { return m_gate; }

private:
    class Clock : public IAlertClock {
    public:
        std::time_t Now() const override;
        std::tm ToLocal(std::time_t wall) const override;
    };

    void ShowStatesInTray();

    Clock m_clock;
    CAlertGate m_gate{m_clock};
    CMailAlertChannel m_mail;
    CHookChannel m_hooks;
    std::unique_ptr<CDesktopAlertChannel> m_desktop;
    IDesktopNotifier* m_notifier = nullptr;
    ITrayIcon* m_tray = nullptr;
    bool m_mailListens = false;
    bool m_trayShown = false;
};

// Every window's alerts read this clock from now on; none restores the
// system's.
void SetAlertClockForTesting(const IAlertClock* clock);
