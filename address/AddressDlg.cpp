#include "address/AddressDlg.h"

#include <cstdio>
#include <utility>

#include "ping/HostProbe.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/MessagePump.h"
#include "res/Resource.h"

namespace {

constexpr const char* kNetworkOctetsMessage =
    "第一・二フィールドには必ず「0・255」以外の値を指定してください";

// The values one octet runs through, ascending; none when first > last.
struct OctetValues {
    int first;
    int last;
    int Count() const { return last < first ? 0 : last - first + 1; }
};

// The first two octets stay fixed for a sweep and must name a network.
bool IsNetworkOctet(int octet) {
    return octet >= 1 && octet <= 254;
}

OctetValues ThirdOctetValues(int c) {
    return c == 0 ? OctetValues{0, 254} : OctetValues{c, c};
}

OctetValues FourthOctetValues(int d) {
    return OctetValues{d == 0 ? 1 : d, 254};
}

std::string AddressText(BYTE a, BYTE b, BYTE t, BYTE u) {
    char text[16];  // "255.255.255.255" and its zero
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", a, b, t, u);
    return text;
}

}  // namespace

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
    if (m_bSweeping) {
        StopSweepAndEnd(IDOK);
        return;
    }
    CDialog::OnOK();
}

void CAddressDlg::OnClose() {
    if (m_bSweeping) {
        StopSweepAndEnd(IDCANCEL);
        return;
    }
    CDialog::OnClose();
}

void CAddressDlg::OnSelchangeList() {
    const int sel = m_listFound.GetCurSel();
    if (sel == LB_ERR) return;
    m_editName.SetWindowText(m_listFound.GetText(sel));
}

void CAddressDlg::OnStop() {
    m_bStop = 1;
}

BOOL CAddressDlg::ProbeHost(const std::string& host) {
    return CHostProbe(kSearchProbe, s_sender, m_bProbeOK).Probe(host);
}

// The range sweep, one address at a time:
//   1. a and b are fixed and must lie in 1..254; the third octet sweeps
//      0..254 when it is 0, else only itself; the fourth sweeps 1..254 when
//      it is 0, else d..254, which is nothing for 255;
//   2. the third octet ascends, and for each of its values the fourth runs
//      through all of its own; N = thirds x fourths <= 255 x 254 fits the
//      bar's 16-bit range;
//   3. each address gets one echo request and at most 1 s, so a sweep costs
//      about a second per silent address;
//   4. before each address the queue is pumped: the stop button, clicks in
//      the found list, repaints and timer ticks run there. A stop seen there
//      still probes the address at hand but lists nothing more; a dialog
//      asked to end there probes nothing more.
void CAddressDlg::OnSearch() {
    BYTE a = 0, b = 0, c = 0, d = 0;
    m_ipRange.GetAddress(a, b, c, d);
    if (!IsNetworkOctet(a) || !IsNetworkOctet(b)) {
        AfxMessageBox(kNetworkOctetsMessage);
        return;
    }
    ShowSweepingButtons();
    m_bSweeping = true;
    Sweep(a, b, c, d);
    m_bSweeping = false;
    m_progress.SetPos(0);
    ShowIdleButtons();
    EndAfterSweepIfAsked();
}

void CAddressDlg::Sweep(BYTE a, BYTE b, BYTE c, BYTE d) {
    const OctetValues thirds = ThirdOctetValues(c);
    const OctetValues fourths = FourthOctetValues(d);
    m_progress.SetRange(0, static_cast<WORD>(thirds.Count() * fourths.Count()));
    m_bStop = 0;
    int k = 0;
    for (int t = thirds.first; t <= thirds.last; ++t) {
        for (int u = fourths.first; u <= fourths.last; ++u) {
            if (m_bStop == 1) return;
            PumpMessages();
            if (m_nEndAfterSweep != 0) return;
            ProbeAndList(AddressText(a, b, static_cast<BYTE>(t), static_cast<BYTE>(u)), k++);
        }
    }
}

void CAddressDlg::ProbeAndList(const std::string& address, int k) {
    m_progress.SetPos(k);
    m_staticStatus.SetWindowText(address);
    const BOOL answered = ProbeHost(address);
    // A stop pressed before this probe keeps its answer out of the list.
    if (answered == 1 && m_bStop != 1) m_listFound.AddString(address);
}

void CAddressDlg::ShowSweepingButtons() {
    m_btnOk.EnableWindow(FALSE);
    m_btnCancel.EnableWindow(FALSE);
    m_btnStop.EnableWindow(TRUE);
    m_btnSearch.EnableWindow(FALSE);
}

void CAddressDlg::ShowIdleButtons() {
    m_btnSearch.EnableWindow(TRUE);
    m_btnStop.EnableWindow(FALSE);
    m_btnOk.EnableWindow(TRUE);
    m_btnCancel.EnableWindow(TRUE);
}

// Ending the dialog from inside the sweep's pump would leave the sweep
// running on a dialog that is going: the sweep stops first and the dialog
// ends as the click handler that runs the sweep returns. The first request
// decides the end code.
void CAddressDlg::StopSweepAndEnd(int endCode) {
    m_bStop = 1;
    if (m_nEndAfterSweep == 0) m_nEndAfterSweep = endCode;
}

void CAddressDlg::EndAfterSweepIfAsked() {
    switch (std::exchange(m_nEndAfterSweep, 0)) {
        case IDOK:
            CDialog::OnOK();
            break;
        case IDCANCEL:
            OnCancel();
            break;
        default:
            break;
    }
}

void CAddressDlg::PumpMessages() {
    PumpWaitingMessages();
}
