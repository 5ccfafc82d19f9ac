// The history and the metrics of the monitor window's checks, what they have
// to say on the status line, and the history window.
#include <algorithm>

#include "monitor/HistoryDlg.h"
#include "monitor/HistoryObserver.h"
#include "monitor/MonitorDlg.h"
#include "platform/base/UtcTime.h"

void CMonitorDlg::KeepHistory() {
    m_bKeepHistory = true;
}

void CMonitorDlg::StartHistory() {
    m_history = std::make_unique<CHistoryObserver>(&UtcSecondsNow);
    AddCheckObserver(m_history.get());
    m_alerts.SetChangeListener(m_history.get());
    // The history's writer works on a thread of its own; what it has to say
    // is shown from here, between the window's handlers, never inside a check.
    SetTimer(kHistoryNoticeTimerId, kHistoryNoticePeriodMs, &CMonitorDlg::HistoryNoticeProc);
    ShowHistoryNotices();
}

void CMonitorDlg::HistoryNoticeProc(HWND hwnd, UINT, UINT_PTR, DWORD) {
    static_cast<CMonitorDlg*>(hwnd)->ShowHistoryNotices();
}

void CMonitorDlg::ShowHistoryNotices() {
    if (!m_history) return;
    const std::vector<std::string> notices = m_history->TakeNotices();
    // Several at once: the latest stands.
    if (!notices.empty()) m_staticStatus.SetWindowText(notices.back());
}

void CMonitorDlg::RecordMailDelivery(bool sent) {
    // The failure's reason is in the box the delivery showed; the history
    // keeps whether the report got out.
    if (m_history) m_history->RecordDelivery("mail", sent ? "sent" : "failed", UtcSecondsNow());
}

void CMonitorDlg::OnHistory() {
    OpenHistory(m_menuHost);
}

void CMonitorDlg::OnHistoryAll() {
    OpenHistory(std::nullopt);
}

void CMonitorDlg::OpenHistory(std::optional<std::string> host) {
    std::vector<std::string> hosts;
    hosts.reserve(static_cast<std::size_t>(std::max(m_listHosts.GetCount(), 0)));
    for (int i = 0; i < m_listHosts.GetCount(); ++i) hosts.push_back(m_listHosts.GetText(i));
    const std::string path = m_history ? m_history->HistoryPath() : std::string();
    CHistoryDlg dlg(path, std::move(hosts), std::move(host), &UtcSecondsNow, this);
    dlg.DoModal();
}
