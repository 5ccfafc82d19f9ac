/*
 * Shows availability history for one host or for all: day, week and month figures, a chart and an
 * outage list, all taken from a history view for the host and range chosen in two combo boxes.
 * OnInitDialog opens the view only when a history path was given, fills both combos and calls
 * Refresh. Each selection change calls Refresh again, which recomputes everything from one clock
 * reading and invalidates the chart so that its repaint comes through OnDrawItem. Export writes
 * the same host and range to a CSV file the user picks.
 */
#include "monitor/HistoryDlg.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/base/Clock.h"
#include "platform/base/MessageBox.h"
#include "platform/base/UtcTime.h"
#include "platform/ui/FileDialog.h"
#include "res/Resource.h"

namespace {

constexpr const char* kAllHosts = "すべてのホスト";
constexpr const char* kCsvFilter = "CSV (*.csv)|*.csv|すべてのファイル (*.*)|*.*||";
constexpr const char* kNoHistoryKept = "履歴を記録しない設定です (HISTORY=0)";
constexpr const char* kNoHistoryYet = "履歴はまだありません";
constexpr const char* kExportFailed = "CSV ファイルを書けませんでした。";

// A file name from a host entry: what a folder name can't hold becomes "_".
std::string FileNamePart(const std::string& text) {
    // Example: "fe80::1" becomes "fe80__1", and "db/01" becomes "db_01".
    std::string part = text;
    for (char& c : part)
        if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
            c == '>' || c == '|' || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    return part;
}

// "kelmar-<host or all>-20261213.csv", in the local date.
std::string DefaultCsvName(const std::optional<std::string>& host, std::int64_t now) {
    const std::tm local = LocalTimeOf(now);
    char date[48] = {};
    // tm_year counts from 1900 and tm_mon from 0, hence the additions; the date is eight digits,
    // year first.
    std::snprintf(date, sizeof date, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    return "kelmar-" + (host ? FileNamePart(*host) : std::string("all")) + "-" + date + ".csv";
}

// The chooser gives what was typed: a name without an extension gets ".csv".
std::string WithCsvExtension(std::string path) {
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only the part after the last "/" is tested: "out/report" gets ".csv", while "out/report.txt"
    // and "out/report.v2" stay as typed.
    if (name.find('.') == std::string::npos) path += ".csv";
    return path;
}

}  // namespace

CHistoryDlg::CHistoryDlg(const std::string& historyPath, std::vector<std::string> hostList,
                         std::optional<std::string> host, UtcClock clock, CWnd* parent)
    : CDialog(IDD_HISTORY_DIALOG, parent),
      m_view(historyPath),
      m_keepsHistory(!historyPath.empty()),
      m_hostList(std::move(hostList)),
      m_initialHost(std::move(host)),
      m_clock(std::move(clock)) {}

IMPLEMENT_MESSAGE_MAP(CHistoryDlg, CDialog,
                      OnNotify<&CHistoryDlg::OnSelchangeHost>(CBN_SELCHANGE, IDC_HISTORY_HOST),
                      OnNotify<&CHistoryDlg::OnSelchangeRange>(CBN_SELCHANGE, IDC_HISTORY_RANGE),
                      OnNotify<&CHistoryDlg::OnExport>(BN_CLICKED, IDC_HISTORY_EXPORT),
                      OnDrawItemMessage<&CHistoryDlg::OnDrawItem>())

void CHistoryDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_HISTORY_HOST, m_comboHost);
    DDX_Control(pDX, IDC_HISTORY_RANGE, m_comboRange);
    DDX_Control(pDX, IDC_HISTORY_DAY, m_staticDay);
    DDX_Control(pDX, IDC_HISTORY_WEEK, m_staticWeek);
    DDX_Control(pDX, IDC_HISTORY_MONTH, m_staticMonth);
    DDX_Control(pDX, IDC_HISTORY_CHART, m_staticChart);
    DDX_Control(pDX, IDC_HISTORY_OUTAGES, m_listOutages);
    DDX_Control(pDX, IDC_HISTORY_EXPORT, m_btnExport);
    DDX_Control(pDX, IDC_HISTORY_NOTE, m_staticNote);
}

BOOL CHistoryDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Opening is skipped when nothing is kept; the view then stays closed, and the check below
    // disables export.
    if (m_keepsHistory) m_view.Open();
    FillHostChoices();
    for (const HistoryRangeShape& shape : kHistoryRanges) m_comboRange.AddString(shape.label);
    // The range list follows kHistoryRanges, so ShownRange maps a selection index straight back to
    // its entry.
    m_comboRange.SetCurSel(0);
    if (!m_view.IsOpen()) {
        m_staticNote.SetWindowText(m_keepsHistory ? kNoHistoryYet : kNoHistoryKept);
        m_btnExport.EnableWindow(FALSE);
    }
    Refresh();
    return TRUE;
}

// All hosts first, then the monitor's hosts, then those only the history
// still knows (removed from the list since).
void CHistoryDlg::FillHostChoices() {
    // Keeps the monitor's order; a history host already in the list is not added twice.
    m_hostChoices = m_hostList;
    for (const std::string& name : m_view.Hosts())
        if (std::find(m_hostChoices.begin(), m_hostChoices.end(), name) == m_hostChoices.end())
            m_hostChoices.push_back(name);
    // All hosts goes first, at index 0; ShownHost reads any later index n as m_hostChoices[n - 1].
    m_comboHost.AddString(kAllHosts);
    int selected = 0;
    for (std::size_t i = 0; i < m_hostChoices.size(); ++i) {
        const int index = m_comboHost.AddString(m_hostChoices[i]);
        // The test selected == 0 keeps the first match; an initial host matching no choice leaves
        // all hosts selected.
        if (m_initialHost && *m_initialHost == m_hostChoices[i] && selected == 0) selected = index;
    }
    m_comboHost.SetCurSel(selected);
}

std::optional<std::string> CHistoryDlg::ShownHost() const {
    const int sel = m_comboHost.GetCurSel();
    // No selection (-1) and the all-hosts entry (0) both mean every host.
    if (sel <= 0 || static_cast<std::size_t>(sel) > m_hostChoices.size()) return std::nullopt;
    return m_hostChoices[static_cast<std::size_t>(sel) - 1];
}

HistoryRange CHistoryDlg::ShownRange() const {
    const int sel = m_comboRange.GetCurSel();
    // Any selection outside the table falls back to 24 hours.
    if (sel < 0 || static_cast<std::size_t>(sel) >= std::size(kHistoryRanges))
        return HistoryRange::k24Hours;
    return kHistoryRanges[sel].range;
}

void CHistoryDlg::Refresh() {
    // One clock reading serves the whole refresh, so the figures, chart and outages all describe
    // the same instant.
    const std::int64_t now = m_clock();
    const std::optional<std::string> host = ShownHost();
    const AvailabilityFigures figures = m_view.Availability(host, now);
    m_staticDay.SetWindowText(FormatAvailability(figures.day));
    m_staticWeek.SetWindowText(FormatAvailability(figures.week));
    m_staticMonth.SetWindowText(FormatAvailability(figures.month));
    m_series = m_view.Chart(host, ShownRange(), now);
    // Invalidate only marks the chart; it is painted later through OnDrawItem.
    m_staticChart.Invalidate();
    // Hundreds of lines at once: painted once, not line by line.
    m_listOutages.SetRedraw(FALSE);
    m_listOutages.ResetContent();
    for (const Outage& outage : m_view.Outages(host, ShownRange(), now))
        m_listOutages.AddString(FormatOutageLine(outage, !host.has_value(), now));
    m_listOutages.SetRedraw(TRUE);
}

void CHistoryDlg::OnSelchangeHost() {
    Refresh();
}

void CHistoryDlg::OnSelchangeRange() {
    Refresh();
}

void CHistoryDlg::OnExport() {
    const std::int64_t now = m_clock();
    const std::optional<std::string> host = ShownHost();
    const std::string name = DefaultCsvName(host, now);
    CFileDialog chooser(FALSE, "csv", name.c_str(), 0, kCsvFilter, this);
    // Cancel leaves everything unchanged.
    if (chooser.DoModal() != IDOK) return;
    const std::string path = WithCsvExtension(chooser.GetPathName());
    int error = 0;
    if (!m_view.ExportCsv(host, ShownRange(), now, path, &error)) {
        std::string text = kExportFailed;
        // ExportCsv may report an errno value; when it is non-zero, its strerror text goes on a
        // second line of the box.
        if (error != 0) text += std::string("\n") + std::strerror(error);
        AfxMessageBox(text, MB_OK);
        return;
    }
    m_staticNote.SetWindowText("CSV に書き出しました");
}

void CHistoryDlg::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct) {
    // Draw messages for other controls, and a missing struct, are ignored.
    if (nIDCtl != IDC_HISTORY_CHART || lpDrawItemStruct == nullptr) return;
    CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
    if (dc != nullptr) DrawChart(*dc, lpDrawItemStruct->rcItem);
}
