/*
 * Builds the monitor window. It binds the controls and routes their messages to handlers. On start
 * it loads the host list and the mail fields from the settings file, starts the history when
 * asked, applies the notification and webhook settings, and may start the schedule. The alerts
 * observer is registered in the constructor, before any check can run, and the history observer is
 * removed in the destructor. A minimised window paints its icon centred by hand.
 */
#include "monitor/MonitorDlg.h"

#include "monitor/HistoryObserver.h"
#include "monitor/ResultHeader.h"
#include "platform/base/Resolve.h"
#include "platform/text/Cp932.h"
#include "platform/ui/Menu.h"
#include "platform/ui/WinApp.h"
#include "res/Resource.h"
#include "settings/NotifySettings.h"
#include "settings/SettingsFile.h"

CEchoSender CMonitorDlg::s_sender;

// Registered before OnInitDialog can start the schedule, so the alerts hear the very first
// scheduled check.
CMonitorDlg::CMonitorDlg(CWnd* parent)
    : CDialog(IDD_KELMAR32_DIALOG, parent), m_bPingOK(0), m_hIcon(LoadIconResource(IDR_MAINFRAME)) {
    AddCheckObserver(&m_alerts);
}

// The history's writer ends with the window object, writing what waits.
CMonitorDlg::~CMonitorDlg() {
    // Unregistered before the member is destroyed, so no later check end can reach a destroyed
    // observer.
    if (m_history) RemoveCheckObserver(m_history.get());
}

// Each mail field and IDC_MINUTES appear twice, once for EN_CHANGE and once for EN_KILLFOCUS, and
// both entries use one handler.
IMPLEMENT_MESSAGE_MAP(CMonitorDlg, CDialog, OnMessage<&CMonitorDlg::OnPaint>(WM_PAINT),
                      OnQueryDragIconMessage<&CMonitorDlg::OnQueryDragIcon>(),
                      OnNotify<&CMonitorDlg::OnPingButton>(BN_CLICKED, IDC_PING),
                      OnNotify<&CMonitorDlg::OnAddAddress>(BN_CLICKED, IDC_ADD_ADDRESS),
                      OnNotify<&CMonitorDlg::OnDeleteAddress>(BN_CLICKED, IDC_DELETE_ADDRESS),
                      OnNotify<&CMonitorDlg::OnSelchangeHostList>(LBN_SELCHANGE, IDC_HOST_LIST),
                      OnTimerMessage<&CMonitorDlg::OnTimer>(),
                      OnNotify<&CMonitorDlg::OnScheduleCheck>(BN_CLICKED, IDC_SCHEDULE_CHECK),
                      OnDrawItemMessage<&CMonitorDlg::OnDrawItem>(),
                      OnNotify<&CMonitorDlg::OnWriteTo>(EN_KILLFOCUS, IDC_MAIL_TO),
                      OnNotify<&CMonitorDlg::OnWriteFrom>(EN_KILLFOCUS, IDC_MAIL_FROM),
                      OnNotify<&CMonitorDlg::OnWriteSmtp>(EN_KILLFOCUS, IDC_SMTP_SERVER),
                      OnNotify<&CMonitorDlg::OnWriteSubject>(EN_KILLFOCUS, IDC_SUBJECT),
                      OnNotify<&CMonitorDlg::OnEmailCheck>(BN_CLICKED, IDC_EMAIL_CHECK),
                      OnNotify<&CMonitorDlg::OnWriteTimer>(EN_KILLFOCUS, IDC_MINUTES),
                      OnNotify<&CMonitorDlg::OnWriteTimer>(EN_CHANGE, IDC_MINUTES),
                      OnNotify<&CMonitorDlg::OnTestSend>(BN_CLICKED, IDC_TEST_SEND),
                      OnContextMenuMessage<&CMonitorDlg::OnContextMenu>(),
                      OnMenuCommand<&CMonitorDlg::OnMailOptions>(IDM_MAIL_OPTIONS),
                      OnMenuCommand<&CMonitorDlg::OnAddHost>(IDM_ADD_HOST),
                      OnMenuCommand<&CMonitorDlg::OnNotifyOptions>(IDM_NOTIFY_OPTIONS),
                      OnMenuCommand<&CMonitorDlg::OnHookTargets>(IDM_HOOK_TARGETS),
                      OnMenuCommand<&CMonitorDlg::OnHistory>(IDM_HISTORY),
                      OnMenuCommand<&CMonitorDlg::OnHistoryAll>(IDM_HISTORY_ALL),
                      OnNotify<&CMonitorDlg::OnWriteTo>(EN_CHANGE, IDC_MAIL_TO),
                      OnNotify<&CMonitorDlg::OnWriteFrom>(EN_CHANGE, IDC_MAIL_FROM),
                      OnNotify<&CMonitorDlg::OnWriteSmtp>(EN_CHANGE, IDC_SMTP_SERVER),
                      OnNotify<&CMonitorDlg::OnWriteSubject>(EN_CHANGE, IDC_SUBJECT))

void CMonitorDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SUBJECT, m_editSubject);
    DDX_Control(pDX, IDC_SMTP_SERVER, m_editServer);
    DDX_Control(pDX, IDC_PROGRESS, m_progress);
    DDX_Control(pDX, IDC_HOST_LIST, m_listHosts);
    DDX_Control(pDX, IDC_BANNER, m_staticBanner);
    DDX_Control(pDX, IDC_PING, m_btnPing);
    DDX_Control(pDX, IDC_DELETE_ADDRESS, m_btnDelete);
    DDX_Control(pDX, IDC_ADD_ADDRESS, m_btnAdd);
    DDX_Control(pDX, IDC_EMAIL_CHECK, m_checkEmail);
    DDX_Control(pDX, IDC_SCHEDULE_CHECK, m_checkSchedule);
    DDX_Control(pDX, IDC_RESULT_LIST, m_listResults);
    DDX_Control(pDX, IDC_MAIL_FROM, m_editFrom);
    DDX_Control(pDX, IDC_MAIL_TO, m_editTo);
    DDX_Control(pDX, IDC_MINUTES, m_editMinutes);
    DDX_Control(pDX, IDC_STATUS, m_staticStatus);
}

BOOL CMonitorDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Sets both the large and the small icon from the one resource.
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    // The path is not formed yet, so the write this change raises goes nowhere.
    m_editMinutes.SetWindowText("15");
    CreateResultHeader();
    // Every settings read and write below depends on this path, so the host list and fields load
    // only after it.
    FormSettingsPath();
    LoadHostList();
    LoadFieldSettings();
    // Started before the schedule can begin below, so the history hears the schedule's first
    // check.
    if (m_bKeepHistory) StartHistory();
    // Applied before the schedule can start below, so its first check runs under these settings.
    ApplyNotifySettings(ReadNotifySettings());
    ApplyHookSettings();
    if (m_notify.scheduleAtStart) {
        // As if the operator had ticked the switch.
        m_checkSchedule.SetCheck(BST_CHECKED);
        OnScheduleCheck();
    }
    return TRUE;
}

void CMonitorDlg::CreateResultHeader() {
    g_wndResultHeader.CreateAbove(this, &m_listResults, IDC_RESULT_HEADER);
    g_wndResultHeader.InsertColumn(0, "IP", 12);
    g_wndResultHeader.InsertColumnFit(1, "Byte");
    g_wndResultHeader.InsertColumnFit(2, "Time");
    // An index past the last item appends: "TTL" lands fourth.
    g_wndResultHeader.InsertColumn(4, "TTL", 80);
}

// Each field set here writes its value straight back (its change
// notification), so an empty mail key is removed and TIMER always exists.
void CMonitorDlg::LoadFieldSettings() {
    m_editMinutes.SetWindowText(ReadSetting(kKeyTimer, "15"));
    m_editTo.SetWindowText(ReadSetting(kKeyTo, ""));
    m_editFrom.SetWindowText(ReadSetting(kKeyFrom, ""));
    m_editServer.SetWindowText(ReadSetting(kKeySmtp, ""));
    m_editSubject.SetWindowText(ReadSetting(kKeySubject, ""));
    // Ticking from the program raises no click: nothing is validated or written.
    if (ReadSetting(kKeyEmailSwitch, "") == "1") m_checkEmail.SetCheck(1);
    // Read, never written: the key exists only where the operator puts it.
    SetPreferIPv6(ReadSetting(kKeyPreferIPv6, "0") == "1");
}

void CMonitorDlg::LoadHostList() {
    m_listHosts.ResetContent();
    std::vector<std::string> probed;
    for (const std::string& host : LoadHostEntries()) {
        m_listHosts.AddString(host);
        // The list box keeps the full text. The alerts get it cut to kHostTextLimit CP932 bytes,
        // the form a probe reads, so their host states line up with the probes' outcomes.
        probed.push_back(CutToCp932Bytes(host, kHostTextLimit));
    }
    // A host that stays keeps its state; one that went loses it.
    m_alerts.SetHosts(probed);
}

void CMonitorDlg::AppendHost(const std::string& text) {
    // Only the settings file changes; the list box shows the new host once LoadHostList runs
    // again.
    AppendHostEntry(text);
}

void CMonitorDlg::OnWriteTo() {
    // Goes through WriteFieldSetting, so an empty field removes its key instead of storing an
    // empty value.
    WriteFieldSetting(kKeyTo, m_editTo.GetWindowText());
}

void CMonitorDlg::OnWriteFrom() {
    WriteFieldSetting(kKeyFrom, m_editFrom.GetWindowText());
}

void CMonitorDlg::OnWriteSmtp() {
    WriteFieldSetting(kKeySmtp, m_editServer.GetWindowText());
}

void CMonitorDlg::OnWriteSubject() {
    WriteFieldSetting(kKeySubject, m_editSubject.GetWindowText());
}

void CMonitorDlg::OnWriteTimer() {
    // Uses WriteSetting, not WriteFieldSetting, so even an empty minutes field leaves the TIMER
    // key in place.
    WriteSetting(kKeyTimer, m_editMinutes.GetWindowText());
}

void CMonitorDlg::OnPaint() {
    // Only a minimised window is drawn by hand; otherwise the dialog paints itself.
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    // Lets the default handler erase the background behind the icon first.
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    const int cxIcon = GetSystemMetrics(SM_CXICON);
    const int cyIcon = GetSystemMetrics(SM_CYICON);
    CRect rect;
    GetClientRect(&rect);
    // Centres the icon, rounding up; for example, a 33-pixel-wide client and a 32-pixel icon give
    // x = (33 - 32 + 1) / 2 = 1.
    const int x = (rect.Width() - cxIcon + 1) / 2;
    const int y = (rect.Height() - cyIcon + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
}

HICON CMonitorDlg::OnQueryDragIcon() {
    // Returned as the image shown while the minimised window is dragged.
    return m_hIcon;
}
