// The address entry dialog: yields one host text, and sweeps an IPv4 range
// for answering hosts that the operator can pick.
#pragma once

#include <string>

#include "ping/EchoSender.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"
#include "platform/ui/IPAddressCtrl.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ProgressCtrl.h"
#include "platform/ui/Static.h"

class CAddressDlg : public CDialog {
public:
    explicit CAddressDlg(CWnd* parent = nullptr);

    std::string m_strAddress;  // the result: the name field as OK took it
    int m_bProbeOK = FALSE;    // the search probe's flag
    int m_bStop = 0;           // set by the stop button during a sweep

    // Probes one address with one echo request and at most 1 s of waiting;
    // 1 when it answered, else 0. Writes nothing.
    BOOL ProbeHost(const std::string& host);

protected:
    CButton m_btnStop;
    CButton m_btnSearch;
    CButton m_btnOk;
    CButton m_btnCancel;
    CStatic m_staticStatus;
    CProgressCtrl m_progress;
    CListBox m_listFound;
    CIPAddressCtrl m_ipRange;
    CEdit m_editName;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // OK, Enter and a double click in the found list. During a sweep the
    // name field is taken now and the dialog ends once the sweep has stopped.
    void OnOK() override;
    // The close box: IDCANCEL, also during a sweep (which stops first).
    void OnClose() override;
    void OnSearch();
    void OnStop();
    void OnSelchangeList();
    // Delivers everything queued straight to its window (no dialog keys),
    // and returns at once when nothing waits; the sweep calls it before
    // each address.
    void PumpMessages();

    DECLARE_MESSAGE_MAP()

private:
    void ShowSweepingButtons();
    void ShowIdleButtons();
    // Sets the bar's range and probes the range's addresses in sweep order
    // until the last, a stop or an end of the dialog.
    void Sweep(BYTE a, BYTE b, BYTE c, BYTE d);
    void ProbeAndList(const std::string& address, int k);
    void StopSweepAndEnd(int endCode);
    void EndAfterSweepIfAsked();

    bool m_bSweeping = false;
    int m_nEndAfterSweep = 0;  // IDOK or IDCANCEL: how the dialog ends once the sweep stops

    // The search probe's sender: its counters run for the whole process,
    // whichever dialog object sends.
    static CEchoSender s_sender;
};
