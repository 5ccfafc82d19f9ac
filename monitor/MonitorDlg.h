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
//   MonitorDlgDraw.cpp      owner drawing: OnDrawItem for the column header
//                           and the results lines
#pragma once

#include <string>
#include <vector>

#include "monitor/CheckObserver.h"
#include "ping/EchoSender.h"
#include "platform/secret/SecretStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/ContextMenu.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ProgressCtrl.h"
#include "platform/ui/Static.h"

class CMonitorDlg : public CDialog {
public:
    explicit CMonitorDlg(CWnd* parent = nullptr);

    // The settings file's host list.
    void LoadHostList();
    void AppendHost(const std::string& text);

    // Probes one host, writing its lines to the results list; clears
    // m_bPingOK on any failure.
    void PingHost(const std::string& host);
    // Probes every host of the list in order into an emptied results list.
    void PingAll();
    // Mails the results list with the advanced mail settings; 1 when the
    // server accepted the message. The keyring's unlock dialog may come up
    // for the password only where prompt allows it (the test send, not the
    // periodic check).
    int SendLogMail(const std::string& server, const std::string& sender,
                    const std::string& recipient, const std::string& subject, int quiet,
                    CProgressCtrl* progress, UnlockPrompt prompt = UnlockPrompt::Never);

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

    // What the probes under way belong to; a nested check (a tick inside a
    // message box) sets its own and gives the outer one back (CheckScope).
    CheckKind m_checkKind = CheckKind::kPingRun;
    std::vector<ICheckObserver*> m_checkObservers;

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
