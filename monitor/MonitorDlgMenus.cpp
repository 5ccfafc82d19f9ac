// The context menus of the monitor window's controls: our items on top and,
// on an edit field, the field's own editing menu under them. A control with
// no item of ours keeps its own menu.
#include <algorithm>
#include <iterator>

#include "monitor/MailOptionsDlg.h"
#include "monitor/MonitorDlg.h"
#include "platform/ui/Menu.h"
#include "res/Resource.h"

namespace {

constexpr const char* kMailOptionsItem = "送信の詳細設定(&D)...";
constexpr const char* kAddHostItem = "ホスト名・IPv6 アドレスの追加(&N)...";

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
};

}  // namespace

void CMonitorDlg::OnContextMenu(CWnd* pWnd, CPoint point) {
    const int control = pWnd->GetDlgCtrlID();
    const auto ours = [control](const ControlMenuItem& item) { return item.control == control; };
    if (std::none_of(std::begin(kControlMenuItems), std::end(kControlMenuItems), ours)) {
        ShowDefaultContextMenu(*pWnd, point);
        return;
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
