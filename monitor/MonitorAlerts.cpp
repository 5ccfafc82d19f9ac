/*
 * Wires the window's check events into one CAlertGate: each probe feeds the gate, the end of a
 * check closes a batch tagged with that check's source, and each check end or host reload redraws
 * the tray from the gate's counts. The hook channel stays attached for the whole life of the
 * object. Apply adds or drops the desktop and mail channels so that each is attached at most once,
 * and clears the kept mail lines when mail stops listening. A clock set through
 * SetAlertClockForTesting replaces the system clock for the gate of every instance.
 */
#include "monitor/MonitorAlerts.h"

#include "alert/AlertText.h"

namespace {

const IAlertClock* g_clockForTesting = nullptr;

AlertSource SourceOf(CheckKind kind) {
    switch (kind) {
        case CheckKind::kPingRun:
            return AlertSource::kPingRun;
        case CheckKind::kScheduled:
            return AlertSource::kScheduled;
        case CheckKind::kSelection:
            return AlertSource::kSelection;
    }
    // Reached only for a value outside the three enumerators, which falls back to the ping run.
    return AlertSource::kPingRun;
}

TrayLook LookOf(const HostCounts& counts) {
    // Any down host decides the look; for example, 2 up and 1 down give kSomeDown, while none up
    // and none down give kUnchecked.
    if (counts.down > 0) return TrayLook::kSomeDown;
    return counts.up > 0 ? TrayLook::kAllUp : TrayLook::kUnchecked;
}

}  // namespace

void SetAlertClockForTesting(const IAlertClock* clock) {
    g_clockForTesting = clock;
}

std::time_t CMonitorAlerts::Clock::Now() const {
    return g_clockForTesting ? g_clockForTesting->Now() : CSystemAlertClock().Now();
}

std::tm CMonitorAlerts::Clock::ToLocal(std::time_t wall) const {
    return g_clockForTesting ? g_clockForTesting->ToLocal(wall) : CSystemAlertClock().ToLocal(wall);
}

CMonitorAlerts::CMonitorAlerts() {
    m_gate.AddChannel(&m_hooks);
}

CMonitorAlerts::~CMonitorAlerts() {
    m_gate.RemoveChannel(&m_hooks);
}

void CMonitorAlerts::UseDesktop(IDesktopNotifier* notifier, ITrayIcon* tray) {
    // Dropping the old channel means the next Apply builds a new one on the new notifier, because
    // it only adds when m_desktop is empty.
    if (m_desktop) m_gate.RemoveChannel(m_desktop.get());
    m_desktop.reset();
    m_notifier = notifier;
    m_tray = tray;
}

void CMonitorAlerts::Apply(const NotifySettings& settings) {
    m_gate.SetRules(settings.rules);
    const bool desktop = settings.desktop && m_notifier != nullptr;
    if (desktop && !m_desktop) {
        m_desktop = std::make_unique<CDesktopAlertChannel>(*m_notifier);
        m_gate.AddChannel(m_desktop.get());
    } else if (!desktop && m_desktop) {
        m_gate.RemoveChannel(m_desktop.get());
        m_desktop.reset();
    }
    const bool mail = settings.mailMode == MailMode::kOnChange;
    if (mail && !m_mailListens) m_gate.AddChannel(&m_mail);
    if (!mail && m_mailListens) {
        m_gate.RemoveChannel(&m_mail);
        m_mail.Clear();
    }
    m_mailListens = mail;
    m_trayShown = settings.trayIcon && m_tray != nullptr;
    if (m_tray) {
        if (m_trayShown) ShowStatesInTray();
        m_tray->SetVisible(m_trayShown);
    }
}

void CMonitorAlerts::SetHosts(const std::vector<std::string>& hosts) {
    m_gate.SetHosts(hosts);
    ShowStatesInTray();
}

void CMonitorAlerts::OnProbe(CheckKind, const ProbeOutcome& outcome) {
    m_gate.OnProbe(outcome);
}

void CMonitorAlerts::OnCheckEnded(CheckKind kind) {
    m_gate.EndCheck(SourceOf(kind));
    ShowStatesInTray();
}

void CMonitorAlerts::ShowStatesInTray() {
    if (!m_trayShown) return;
    const HostCounts counts = m_gate.CountStates();
    m_tray->SetLook(LookOf(counts));
    m_tray->SetToolTip(TrayToolTip(counts));
}
