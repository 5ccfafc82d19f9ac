// The webhook targets in the monitor window: loaded with their secrets when
// the window opens and after their dialog, and what their deliveries ended
// in, on the status line (never a box: the next check must run on time).
#include <algorithm>

#include "monitor/HistoryObserver.h"
#include "monitor/HookTargetsDlg.h"
#include "monitor/MonitorDlg.h"
#include "platform/base/UtcTime.h"
#include "settings/HookSettings.h"

namespace {

inline constexpr unsigned kHookNoticeTimerId = 0x110002;
inline constexpr unsigned kHookNoticePeriodMs = 1000;

std::string FailureLine(const HookOutcome& outcome) {
    return "通知先「" + outcome.label + "」に送れませんでした: " + outcome.text;
}

}  // namespace

void CMonitorDlg::ApplyHookSettings() {
    const std::vector<HookTarget> targets = ReadHookTargets();
    std::vector<std::string> missing;
    // No keyring traffic at all while no target is switched on.
    const bool any =
        std::any_of(targets.begin(), targets.end(), [](const HookTarget& t) { return t.on; });
    CHookChannel& hooks = m_alerts.Hooks();
    hooks.SetTargets(any ? LoadHookEndpoints(targets, &missing) : std::vector<HookEndpoint>{});
    if (hooks.HasTargets()) {
        SetTimer(kHookNoticeTimerId, kHookNoticePeriodMs, &CMonitorDlg::HookNoticeProc);
    } else {
        KillTimer(kHookNoticeTimerId);
    }
    if (!missing.empty())
        m_staticStatus.SetWindowText("通知先「" + missing.front() +
                                     "」の URL をキーリングから読めません");
}

void CMonitorDlg::HookNoticeProc(HWND hwnd, UINT, UINT_PTR, DWORD) {
    static_cast<CMonitorDlg*>(hwnd)->ShowHookOutcomes();
}

void CMonitorDlg::ShowHookOutcomes() {
    const std::vector<HookOutcome> outcomes = m_alerts.Hooks().TakeOutcomes();
    const HookOutcome* failed = nullptr;
    for (const HookOutcome& outcome : outcomes) {
        if (m_history)
            m_history->RecordDelivery("webhook:" + outcome.label,
                                      outcome.delivered ? "sent" : outcome.text, UtcSecondsNow());
        if (!outcome.delivered) failed = &outcome;
    }
    // Several at once: the latest failure stands.
    if (failed != nullptr) m_staticStatus.SetWindowText(FailureLine(*failed));
}

// What OK stored takes effect at once; what was queued for the old targets goes.
void CMonitorDlg::OnHookTargets() {
    CHookTargetsDlg dlg(this);
    if (dlg.DoModal() == IDOK) ApplyHookSettings();
}
