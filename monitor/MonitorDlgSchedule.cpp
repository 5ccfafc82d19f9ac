// The periodic check, the e-mail switch and the test send.
#include "monitor/MonitorDlg.h"
#include "platform/base/Clock.h"
#include "platform/base/MessageBox.h"
#include "platform/text/Cp932.h"
#include "schedule/MailFieldRules.h"
#include "schedule/ScheduleRules.h"
#include "settings/SettingsFile.h"

void CMonitorDlg::OnScheduleCheck() {
    if (m_checkSchedule.GetCheck() != BST_CHECKED) {
        KillTimer(kScheduleTimerId);
        return;
    }
    // The minutes text is cut to 255 CP932 bytes before conversion, and a period of 0 marks an
    // interval that cannot be used.
    const UINT period = ScheduleTimerPeriod(CutToCp932Bytes(m_editMinutes.GetWindowText(), 255));
    if (period == 0) {
        // The box stays ticked; no timer runs until the next switch-on.
        AfxMessageBox(kIntervalMessage);
        return;
    }
    SetTimer(kScheduleTimerId, period, &CMonitorDlg::TimerProc);
}

// Forwards the tick as a plain WM_TIMER with event id 0, so OnTimer runs on the window's own
// message path.
void CMonitorDlg::TimerProc(HWND hwnd, UINT, UINT_PTR, DWORD) {
    ::SendMessage(hwnd, WM_TIMER, 0, 0);
}

void CMonitorDlg::OnTimer(UINT_PTR nIDEvent) {
    // Set to 1 before the run so that only a failure in this run leaves it at 0.
    m_bPingOK = 1;
    {
        // The scope closes before the stamp and the mail, so the check has ended for its observers
        // by then.
        const CheckScope check(*this, CheckKind::kScheduled);
        PingAll();
    }
    // Taken after the run: the stamp tells when it ended.
    const std::string stamp = FormatCheckStamp(GetLocalTimeNow(), m_bPingOK == 0);
    if (m_bPingOK == 0 && m_checkEmail.GetCheck() == BST_CHECKED) {
        const std::string recipient = m_editTo.GetWindowText();
        const std::string sender = m_editFrom.GetWindowText();
        const std::string server = m_editServer.GetWindowText();
        const std::string subject = m_editSubject.GetWindowText();
        m_staticStatus.SetWindowText(kSendingMailStatus);
        const int sent = SendLogMail(server, sender, recipient, subject, 0, &m_progress);
        // Any nonzero result from SendLogMail is recorded as sent.
        RecordMailDelivery(sent != 0);
    }
    // Reset so that the next run or selection starts from 1.
    m_bPingOK = 1;
    // The stamp replaces the sending status that the mail branch showed.
    m_staticStatus.SetWindowText(stamp);
    DefWindowProc(WM_TIMER, nIDEvent, 0);
}

void CMonitorDlg::OnEmailCheck() {
    if (m_checkEmail.GetCheck() == BST_UNCHECKED) {
        WriteSetting(kKeyEmailSwitch, "0");
        return;
    }
    // The rules are checked in table order, and the first empty field stops the switch-on: the box
    // is unticked, that field gets the focus, and no setting is written.
    for (const MailFieldRule& rule : kMailFieldRules) {
        CEdit& field = rule.field == MailField::kRecipient ? m_editTo
                       : rule.field == MailField::kSender  ? m_editFrom
                       : rule.field == MailField::kServer  ? m_editServer
                                                           : m_editSubject;
        if (field.GetWindowTextLength() != 0) continue;
        AfxMessageBox(rule.message);
        m_checkEmail.SetCheck(BST_UNCHECKED);
        field.SetFocus();
        return;
    }
    WriteSetting(kKeyEmailSwitch, "1");
}

void CMonitorDlg::OnTestSend() {
    const std::string saved = m_staticStatus.GetWindowText();
    m_staticStatus.SetWindowText(kSendingMailStatus);
    m_listResults.ResetContent();
    // The mail body is read from the results list, so the test mail carries only this line.
    m_listResults.AddString(kTestSendLine);
    const std::string recipient = m_editTo.GetWindowText();
    const std::string sender = m_editFrom.GetWindowText();
    const std::string server = m_editServer.GetWindowText();
    // The operator asked for it: the keyring may ask for its password.
    SendLogMail(server, sender, recipient, kTestSendSubject, 0, &m_progress, UnlockPrompt::Allowed);
    // The status saved at the start is restored after the send, and the test line is removed from
    // the list.
    m_listResults.ResetContent();
    m_staticStatus.SetWindowText(saved);
}
