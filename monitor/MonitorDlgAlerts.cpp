// The notification settings at work in the monitor window: the alerts and
// the tray, the mail of each mail mode after a scheduled check, the
// question before ending a running schedule, the autostart entry.
#include <utility>

#include "monitor/MonitorDlg.h"
#include "platform/base/MessageBox.h"
#include "platform/desktop/Autostart.h"
#include "platform/desktop/WindowFront.h"
#include "res/Resource.h"
#include "schedule/ScheduleRules.h"
#include "settings/SettingsFile.h"

namespace {

constexpr const char* kQuitQuestion = "定期チェック中です。終了しますか？";

// The directory of the settings file; empty while its path is not formed.
std::string SettingsDirectory() {
    const std::string& path = SettingsPath();
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

void CMonitorDlg::UseDesktop(IDesktopNotifier* notifier, ITrayIcon* tray) {
    m_alerts.UseDesktop(notifier, tray);
    if (notifier) notifier->SetActivationHandler([this] { BringToFront(); });
    if (tray) SetTrayMenu(*tray);
}

void CMonitorDlg::BringToFront() {
    BringWindowToFront(*this);
}

// The tray's items do what the window's controls do, through the same
// notifications. While a box or dialog of the window is open, where the
// window's own controls take no input, they only bring it to the front.
void CMonitorDlg::SetTrayMenu(ITrayIcon& tray) {
    const auto asControl = [this](UINT id) {
        return [this, id] {
            if (GetWidget() == nullptr) return;
            if (OtherModalWindowOpen(*this)) {
                BringToFront();
                return;
            }
            if (id == IDC_SCHEDULE_CHECK) {
                SwitchScheduleFromTray();
                return;
            }
            SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED));
        };
    };
    TrayMenu menu;
    menu.showWindow = [this] { BringToFront(); };
    menu.pingNow = asControl(IDC_PING);
    menu.scheduleOn = [this] {
        return m_checkSchedule.GetWidget() != nullptr && m_checkSchedule.GetCheck() == BST_CHECKED;
    };
    menu.toggleSchedule = asControl(IDC_SCHEDULE_CHECK);
    menu.quit = asControl(IDCANCEL);
    tray.SetMenu(std::move(menu));
}

void CMonitorDlg::SwitchScheduleFromTray() {
    // The platform toggles the box before the click reaches the window.
    m_checkSchedule.SetCheck(m_checkSchedule.GetCheck() == BST_CHECKED ? BST_UNCHECKED
                                                                       : BST_CHECKED);
    SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SCHEDULE_CHECK, BN_CLICKED));
}

void CMonitorDlg::ApplyNotifySettings(const NotifySettings& settings) {
    m_notify = settings;
    m_alerts.Apply(settings);
    const std::string directory = SettingsDirectory();
    if (!directory.empty()) SyncAutostartEntry(directory, settings.autostart);
}

bool CMonitorDlg::MayEnd() {
    if (!m_scheduleRunning || !m_notify.confirmQuit) return true;
    return AfxMessageBox(kQuitQuestion, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) == IDOK;
}

void CMonitorDlg::OnOK() {
    if (MayEnd()) CDialog::OnOK();
}

void CMonitorDlg::OnCancel() {
    if (MayEnd()) CDialog::OnCancel();
}

// Mail mode 0: the results list after a failed check, as always, except in
// the quiet hours. Mode 1: the changes kept since the last change mail; the
// ones of a mail that did not go are kept for the next check.
void CMonitorDlg::MailAfterScheduledCheck(bool failed) {
    if (m_notify.mailMode == MailMode::kEveryFailedCheck) {
        if (!failed || m_checkEmail.GetCheck() != BST_CHECKED) return;
        if (m_alerts.InQuietHoursNow()) return;
        MailResults({});
        return;
    }
    CMailAlertChannel& changes = m_alerts.Mail();
    if (m_checkEmail.GetCheck() != BST_CHECKED) {
        changes.Clear();
        return;
    }
    if (!changes.HasLines()) return;
    // Taken out first: a tick inside the delivery's boxes must not mail them again.
    std::vector<std::string> lines = changes.Take();
    if (MailResults(lines) != 1) changes.PutBack(std::move(lines));
}

// The texts on screen at this moment, not the stored settings.
int CMonitorDlg::MailResults(const std::vector<std::string>& changeLines) {
    const std::string recipient = m_editTo.GetWindowText();
    const std::string sender = m_editFrom.GetWindowText();
    const std::string server = m_editServer.GetWindowText();
    const std::string subject = m_editSubject.GetWindowText();
    m_staticStatus.SetWindowText(kSendingMailStatus);
    const int sent = SendLogMail(server, sender, recipient, subject, 0, &m_progress,
                                 UnlockPrompt::Never, changeLines);
    RecordMailDelivery(sent == 1);
    return sent;
}
