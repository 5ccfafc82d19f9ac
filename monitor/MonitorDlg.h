// The monitor window: the host list, the results list under its column
// header, the ping run, the schedule and the e-mail notification settings.
//
// Where each part lives. The ping run and the periodic check are members of
// this window, not of ping/ (the probe of one host) or schedule/ (the rules):
//   MonitorDlg.cpp          message map, controls, start-up (OnInitDialog,
//                           the host list and fields from the settings file),
//                           the mail and minutes fields' writes (OnWrite*),
//                           OnPaint, OnQueryDragIcon
//   MonitorDlgPing.cpp      the ping button: PingAll, PingHost, the check
//                           observers (CheckObserver.h), and mailing the
//                           results list (SendLogMail)
//   MonitorDlgSchedule.cpp  the periodic check: OnScheduleCheck, TimerProc,
//                           OnTimer; OnEmailCheck and OnTestSend
//   MonitorDlgHosts.cpp     host list editing: OnAddAddress, OnAddHost,
//                           OnDeleteAddress, OnSelchangeHostList
//   MonitorDlgMenus.cpp     the controls' context menus and their commands
//   MonitorDlgHistory.cpp   the history and metrics of the checks
//                           (HistoryObserver.h), their notices on the status
//                           line, and the history window (HistoryDlg.h)
//   MonitorDlgDraw.cpp      owner drawing: OnDrawItem for the column header
//                           and the results lines
//   MonitorDlgAlerts.cpp    the notification settings at work: the alerts
//                           (MonitorAlerts.h), the tray's menu, the question
//                           before ending a running schedule, the autostart
//                           entry, the schedule started with the program
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "monitor/CheckObserver.h"
#include "monitor/MonitorAlerts.h"
#include "ping/EchoSender.h"
#include "platform/secret/SecretStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/ContextMenu.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ProgressCtrl.h"
#include "platform/ui/Static.h"

class CHistoryObserver;

class CMonitorDlg : public CDialog {
public:
    // Host texts are read through a buffer of 256 bytes.
    static constexpr std::size_t kHostTextLimit = 255;

    explicit CMonitorDlg(CWnd* parent = nullptr);
    ~CMonitorDlg() override;

    // Keeps the checks' history and metrics as the settings say, from the
    // window's start on; the program asks for it, tests that want it too.
    // Called before the window is created.
    void KeepHistory();
    // The history and metrics kept, once the window has started; none when
    // KeepHistory was not called.
    CHistoryObserver* History() const { return m_history.get(); }

    // The settings file's host list.
    void LoadHostList();
    void AppendHost(const std::string& text);

    // Probes one host, writing its lines to the results list; clears
    // m_bPingOK on any failure.
    void PingHost(const std::string& host);
    // Probes every host of the list in order into an emptied results list.
    void PingAll();
    // Mails the results list with the advanced mail settings, the change
    // lines (if any) above it; 1 when the server accepted the message. The
    // keyring's unlock dialog may come up for the password only where prompt
    // allows it (the test send, not the periodic check).
    int SendLogMail(const std::string& server, const std::string& sender,
                    const std::string& recipient, const std::string& subject, int quiet,
                    CProgressCtrl* progress, UnlockPrompt prompt = UnlockPrompt::Never,
                    const std::vector<std::string>& changeLines = {});

    // Where the alerts' notifications and the tray icon go (none: nowhere);
    // before the window opens. Both must outlive the window.
    void UseDesktop(IDesktopNotifier* notifier, ITrayIcon* tray);
    // The window shown, no longer minimised, raised and active.
    void BringToFront();

    // Tells the observer of every probe and every check's end from now on;
    // it must outlive the window or be removed first.
    void AddCheckObserver(ICheckObserver* observer);
    void RemoveCheckObserver(ICheckObserver* observer);

    // The schedule timer's callback: hands the tick to the window.
    static void TimerProc(HWND hwnd, UINT message, UINT_PTR id, DWORD time);

    int m_bPingOK;

protected:
    CEdit m_editSubject;
    CEdit m_editServer;
    CProgressCtrl m_progress;
    CListBox m_listHosts;
    CStatic m_staticBanner;
    CButton m_btnPing;
    CButton m_btnDelete;
    CButton m_btnAdd;
    CButton m_checkEmail;
    CButton m_checkSchedule;
    CListBox m_listResults;
    CEdit m_editFrom;
    CEdit m_editTo;
    CEdit m_editMinutes;
    CStatic m_staticStatus;
    HICON m_hIcon;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Enter, Escape, the exit button, the close box and the tray's quit: while
    // the schedule runs, only after the operator confirms (CONFIRMQUIT).
    void OnOK() override;
    void OnCancel() override;
    void OnPaint();
    HICON OnQueryDragIcon();
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);

    // The ping button: a ping run of its own kind.
    void OnPingButton();

    // Host list editing. OnAddHost: the host list menu's entry of a host
    // name or IPv6 address (AddHostDlg.h).
    void OnAddAddress();
    void OnAddHost();
    void OnDeleteAddress();
    void OnSelchangeHostList();

    // Schedule and notification.
    void OnScheduleCheck();
    void OnTimer(UINT_PTR nIDEvent);
    void OnEmailCheck();
    void OnTestSend();
    // Our items in the controls' context menus (MonitorDlgMenus.cpp); the
    // SMTP server field's and the test-send button's open the advanced mail
    // settings. Other controls keep their own menus.
    void OnContextMenu(CWnd* pWnd, CPoint point);
    void OnMailOptions();
    // The e-mail switch's and the minutes field's: the notification settings.
    void OnNotifyOptions();
    // The host list's: the history of the host the menu was opened on (or
    // the selected one), and of all hosts together.
    void OnHistory();
    void OnHistoryAll();
    // The e-mail switch's: the webhook targets (HookTargetsDlg.h).
    void OnHookTargets();

    // Each mail field and the minutes field write their key on every change
    // and every loss of focus.
    void OnWriteTo();
    void OnWriteFrom();
    void OnWriteSmtp();
    void OnWriteSubject();
    void OnWriteTimer();

    DECLARE_MESSAGE_MAP()

private:
    void CreateResultHeader();
    void LoadFieldSettings();
    void DrawHeaderItem(const DRAWITEMSTRUCT& dis);
    void DrawResultLine(const DRAWITEMSTRUCT& dis);
    std::vector<std::string> ResultLines() const;
    void NotifyCheckEnded(CheckKind kind);
    void StartHistory();
    void ShowHistoryNotices();
    // The scheduled check's report mail, as a delivery of its alert.
    void RecordMailDelivery(bool sent);
    static void HistoryNoticeProc(HWND hwnd, UINT message, UINT_PTR id, DWORD time);
    void OpenHistory(std::optional<std::string> host);

    // The webhook targets at work (MonitorDlgHooks.cpp): their URLs and
    // tokens taken from the keyring, and the ends of their deliveries shown
    // on the status line between the window's handlers.
    void ApplyHookSettings();
    void ShowHookOutcomes();
    static void HookNoticeProc(HWND hwnd, UINT message, UINT_PTR id, DWORD time);

    // The notification settings at work (MonitorDlgAlerts.cpp).
    void ApplyNotifySettings(const NotifySettings& settings);
    void SetTrayMenu(ITrayIcon& tray);
    bool MayEnd();
    // After a scheduled check: the mail of the mail mode, if one is due.
    void MailAfterScheduledCheck(bool failed);
    int MailResults(const std::vector<std::string>& changeLines);
    void SwitchScheduleFromTray();

    CMonitorAlerts m_alerts;
    NotifySettings m_notify;
    bool m_scheduleRunning = false;

    // What the probes under way belong to; a nested check (a tick inside a
    // message box) sets its own and gives the outer one back (CheckScope).
    CheckKind m_checkKind = CheckKind::kPingRun;
    std::vector<ICheckObserver*> m_checkObservers;

    bool m_bKeepHistory = false;
    std::unique_ptr<CHistoryObserver> m_history;
    // The host under the host list's context menu when it was asked for.
    std::optional<std::string> m_menuHost;

    // The probes made while it lives belong to a check of its kind; its end
    // tells the observers so.
    class CheckScope {
    public:
        CheckScope(CMonitorDlg& dlg, CheckKind kind) : m_dlg(dlg), m_outer(dlg.m_checkKind) {
            m_dlg.m_checkKind = kind;
        }
        ~CheckScope() {
            m_dlg.NotifyCheckEnded(m_dlg.m_checkKind);
            m_dlg.m_checkKind = m_outer;
        }
        CheckScope(const CheckScope&) = delete;
        CheckScope& operator=(const CheckScope&) = delete;

    private:
        CMonitorDlg& m_dlg;
        CheckKind m_outer;
    };

    // The monitor probe's sender, for the whole process.
    static CEchoSender s_sender;
};
