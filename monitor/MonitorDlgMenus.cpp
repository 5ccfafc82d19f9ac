// The context menus of the monitor window's controls: our items on top and,
// on an edit field, the field's own editing menu under them. A control with
// no item of ours keeps its own menu.
#include <algorithm>
#include <iterator>

#include "monitor/MailOptionsDlg.h"
#include "monitor/MonitorDlg.h"
#include "monitor/NotifyOptionsDlg.h"
#include "platform/ui/Menu.h"
#include "res/Resource.h"
#include "settings/NotifySettings.h"

namespace {

constexpr const char* kMailOptionsItem = "送信の詳細設定(&D)...";
constexpr const char* kAddHostItem = "ホスト名・IPv6 アドレスの追加(&N)...";
constexpr const char* kNotifyOptionsItem = "通知の詳細設定(&N)...";
constexpr const char* kHookTargetsItem = "通知先の設定(&W)...";
constexpr const char* kHistoryItem = "履歴(&H)...";
constexpr const char* kHistoryAllItem = "すべてのホストの履歴(&A)...";

struct ControlMenuItem {
    int control;
    int command;
    const char* text;
};

// In the order they stand in each control's menu.
constexpr ControlMenuItem kControlMenuItems[] = {
    {IDC_SMTP_SERVER, IDM_MAIL_OPTIONS, kMailOptionsItem},
    {IDC_TEST_SEND, IDM_MAIL_OPTIONS, kMailOptionsItem},
    {IDC_HOST_LIST, IDM_ADD_HOST, kAddHostItem},
    {IDC_EMAIL_CHECK, IDM_NOTIFY_OPTIONS, kNotifyOptionsItem},
    {IDC_EMAIL_CHECK, IDM_HOOK_TARGETS, kHookTargetsItem},
    {IDC_MINUTES, IDM_NOTIFY_OPTIONS, kNotifyOptionsItem},
    {IDC_HOST_LIST, IDM_HISTORY, kHistoryItem},
    {IDC_HOST_LIST, IDM_HISTORY_ALL, kHistoryAllItem},
};

}  // namespace

void CMonitorDlg::OnContextMenu(CWnd* pWnd, CPoint point) {
    const int control = pWnd->GetDlgCtrlID();
    const auto ours = [control](const ControlMenuItem& item) { return item.control == control; };
    if (std::none_of(std::begin(kControlMenuItems), std::end(kControlMenuItems), ours)) {
        ShowDefaultContextMenu(*pWnd, point);
        return;
    }
    if (control == IDC_HOST_LIST) {
        // The host under the pointer, else the selected one, else none.
        int item = point == kKeyboardContextPoint ? LB_ERR : m_listHosts.ItemFromScreenPoint(point);
        if (item == LB_ERR) item = m_listHosts.GetCurSel();
        m_menuHost.reset();
        if (item != LB_ERR) m_menuHost = m_listHosts.GetText(item);
    }
    CMenu menu;
    const bool editField = menu.CreateEditMenu(*pWnd) != FALSE;
    if (!editField) menu.CreatePopupMenu();
    UINT position = 0;
    for (const ControlMenuItem& item : kControlMenuItems) {
        if (!ours(item)) continue;
        menu.InsertMenu(position++, MF_BYPOSITION | MF_STRING, static_cast<UINT_PTR>(item.command),
                        item.text);
    }
    if (editField) menu.InsertMenu(position, MF_BYPOSITION | MF_SEPARATOR);
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}

void CMonitorDlg::OnMailOptions() {
    CMailOptionsDlg dlg(m_editServer.GetWindowText(), this);
    dlg.DoModal();
}

// What OK wrote takes effect at once: the rules, the channels, the tray and
// the autostart entry. The schedule itself stays as the operator left it.
void CMonitorDlg::OnNotifyOptions() {
    CNotifyOptionsDlg dlg(this);
    if (dlg.DoModal() == IDOK) ApplyNotifySettings(ReadNotifySettings());
}
