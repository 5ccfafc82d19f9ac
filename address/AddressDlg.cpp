#include "address/AddressDlg.h"

#include "ping/HostProbe.h"
#include "res/Resource.h"

CEchoSender CAddressDlg::s_sender;

CAddressDlg::CAddressDlg(CWnd* parent) : CDialog(IDD_ADDRESS_DIALOG, parent) {}

IMPLEMENT_MESSAGE_MAP(CAddressDlg, CDialog,
                      OnNotify<&CAddressDlg::OnSearch>(BN_CLICKED, IDC_SEARCH),
                      OnNotify<&CAddressDlg::OnStop>(BN_CLICKED, IDC_STOP),
                      OnNotify<&CAddressDlg::OnSelchangeList>(LBN_SELCHANGE, IDC_FOUND_LIST),
                      OnNotify<&CAddressDlg::OnOK>(LBN_DBLCLK, IDC_FOUND_LIST))

void CAddressDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_STOP, m_btnStop);
    DDX_Control(pDX, IDC_SEARCH, m_btnSearch);
    DDX_Control(pDX, IDOK, m_btnOk);
    DDX_Control(pDX, IDCANCEL, m_btnCancel);
    DDX_Control(pDX, IDC_SEARCH_STATUS, m_staticStatus);
    DDX_Control(pDX, IDC_SEARCH_PROGRESS, m_progress);
    DDX_Control(pDX, IDC_FOUND_LIST, m_listFound);
    DDX_Control(pDX, IDC_RANGE, m_ipRange);
    DDX_Control(pDX, IDC_NAME, m_editName);
}

BOOL CAddressDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_ipRange.SetAddress(0);
    m_btnStop.EnableWindow(FALSE);
    return TRUE;
}

void CAddressDlg::OnOK() {
    m_strAddress = m_editName.GetWindowText();
    CDialog::OnOK();
}

void CAddressDlg::OnSelchangeList() {
    const int sel = m_listFound.GetCurSel();
    if (sel == LB_ERR) return;
    m_editName.SetWindowText(m_listFound.GetText(sel));
}

void CAddressDlg::OnStop() { m_bStop = 1; }

BOOL CAddressDlg::ProbeHost(const std::string& host) {
    return CHostProbe(kSearchProbe, s_sender, m_bProbeOK).Probe(host);
}

void CAddressDlg::OnSearch() {}

void CAddressDlg::PumpMessages() {}
