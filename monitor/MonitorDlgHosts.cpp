// Host list editing: add through the address dialog, or by name or IPv6
// address from the host list's menu; delete the selected host, and probe a
// host as soon as the operator selects it.
#include "address/AddressDlg.h"
#include "monitor/AddHostDlg.h"
#include "monitor/MonitorDlg.h"
#include "platform/base/MessageBox.h"
#include "platform/text/Cp932.h"
#include "settings/SettingsFile.h"

namespace {
constexpr const char* kNoSelectionMessage = "削除するネットワークアドレスが指定されていません";
constexpr const char* kRemoveQuestion =
    "このネットワークアドレスはエラーを発生しました。\nこのアドレスをリストから削除しますか?";
constexpr const char* kRemoveCaption = "ＰＩＮＧエラー";
}  // namespace

void CMonitorDlg::OnAddAddress() {
    CAddressDlg dlg;
    if (dlg.DoModal() != IDOK) return;
    AppendHost(dlg.m_strAddress);
    LoadHostList();
}

void CMonitorDlg::OnAddHost() {
    CAddHostDlg dlg(this);
    if (dlg.DoModal() != IDOK) return;
    AppendHost(dlg.m_strHost);
    LoadHostList();
}

void CMonitorDlg::OnDeleteAddress() {
    const int sel = m_listHosts.GetCurSel();
    if (sel == LB_ERR) {
        AfxMessageBox(kNoSelectionMessage);
        return;
    }
    RemoveHostEntries(m_listHosts.GetText(sel));
    LoadHostList();
}

void CMonitorDlg::OnSelchangeHostList() {
    const int sel = m_listHosts.GetCurSel();
    if (sel == LB_ERR) return;
    const std::string host = CutToCp932Bytes(m_listHosts.GetText(sel), 255);
    m_listResults.ResetContent();
    m_bPingOK = 1;
    {
        const CheckScope check(*this, CheckKind::kSelection);
        PingHost(host);
    }
    if (m_bPingOK != 0) return;
    if (MessageBox(kRemoveQuestion, kRemoveCaption, MB_OKCANCEL | MB_DEFBUTTON1) == IDOK)
        OnDeleteAddress();
}
