// The advanced mail settings open from the context menus of the SMTP server
// field and the test-send button.
#include "monitor/MailOptionsDlg.h"
#include "monitor/MonitorDlg.h"
#include "platform/ui/Menu.h"
#include "res/Resource.h"

namespace {
constexpr const char* kMailOptionsItem = "送信の詳細設定(&D)...";
}  // namespace

void CMonitorDlg::OnContextMenu(CWnd* pWnd, CPoint point) {
    CMenu menu;
    switch (pWnd->GetDlgCtrlID()) {
        case IDC_SMTP_SERVER:
            // The field's own editing menu, under our item.
            menu.CreateEditMenu(*pWnd);
            menu.InsertMenu(0, MF_BYPOSITION | MF_STRING, IDM_MAIL_OPTIONS, kMailOptionsItem);
            menu.InsertMenu(1, MF_BYPOSITION | MF_SEPARATOR);
            break;
        case IDC_TEST_SEND:
            menu.CreatePopupMenu();
            menu.AppendMenu(MF_STRING, IDM_MAIL_OPTIONS, kMailOptionsItem);
            break;
        default:
            ShowDefaultContextMenu(*pWnd, point);
            return;
    }
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}

void CMonitorDlg::OnMailOptions() {
    CMailOptionsDlg dlg(m_editServer.GetWindowText(), this);
    dlg.DoModal();
}
