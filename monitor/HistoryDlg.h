// The history window: for one host, or all hosts together, the availability
// over 24 hours, 7 days and 30 days, a strip chart of loss and round trip
// over the chosen range, the list of outages (down at, up at, how long), and
// the range as CSV through the file chooser. It reads the history file on a
// connection of its own, as it stands when the window opens or a choice
// changes; the checks go on being written meanwhile.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "history/HistoryChart.h"
#include "history/HistoryView.h"
#include "history/UtcClock.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Static.h"

class CHistoryDlg : public CDialog {
public:
    // historyPath: the history file, empty when none is kept. hostList: the
    // monitor's hosts, offered first. host: the one to show, none for all.
    CHistoryDlg(const std::string& historyPath, std::vector<std::string> hostList,
                std::optional<std::string> host, UtcClock clock, CWnd* parent = nullptr);

protected:
    CComboBox m_comboHost;
    CComboBox m_comboRange;
    CStatic m_staticDay;
    CStatic m_staticWeek;
    CStatic m_staticMonth;
    CStatic m_staticChart;
    CListBox m_listOutages;
    CButton m_btnExport;
    CStatic m_staticNote;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnSelchangeHost();
    void OnSelchangeRange();
    void OnExport();
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);

    DECLARE_MESSAGE_MAP()

    // The host shown (none: all hosts) and the range, as chosen.
    std::optional<std::string> ShownHost() const;
    HistoryRange ShownRange() const;

private:
    void FillHostChoices();
    void Refresh();
    // HistoryDlgDraw.cpp: the chart in the control's rectangle.
    void DrawChart(CDC& dc, const RECT& rect);

    CHistoryView m_view;
    bool m_keepsHistory;
    std::vector<std::string> m_hostList;
    std::optional<std::string> m_initialHost;
    UtcClock m_clock;
    std::vector<std::string> m_hostChoices;  // in the combo's order after "all hosts"
    ChartSeries m_series;
};
