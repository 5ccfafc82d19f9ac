// The ping run over the host list, the monitor probe's effects on the window,
// and the delivery of the results list by mail.
#include <algorithm>

#include "mail/SendLogMail.h"
#include "monitor/MonitorDlg.h"
#include "ping/HostProbe.h"
#include "platform/text/Cp932.h"
#include "settings/SmtpSettings.h"

namespace {

// Host texts are read through a buffer of 256 bytes.
constexpr std::size_t kHostTextLimit = 255;

// The monitor probe writes into the results list, the status line and the
// banner field; each is painted at once.
class MonitorProbeSink : public IProbeSink {
public:
    MonitorProbeSink(CListBox& results, CStatic& status, CStatic& banner)
        : m_results(results), m_status(status), m_banner(banner) {}
    void AppendResultLine(const std::string& line) override { m_results.AddString(line); }
    std::string GetStatusText() override { return m_status.GetWindowText(); }
    void SetStatusText(const std::string& text) override { m_status.SetWindowText(text); }
    void SetBannerText(const std::string& text) override { m_banner.SetWindowText(text); }

private:
    CListBox& m_results;
    CStatic& m_status;
    CStatic& m_banner;
};

}  // namespace

void CMonitorDlg::PingHost(const std::string& host) {
    MonitorProbeSink sink(m_listResults, m_staticStatus, m_staticBanner);
    CHostProbe probe(kMonitorProbe, s_sender, m_bPingOK, &sink);
    probe.Probe(host);
    // A copy: an observer may add or remove observers while it is told.
    const std::vector<ICheckObserver*> observers = m_checkObservers;
    for (ICheckObserver* observer : observers) observer->OnProbe(m_checkKind, probe.Outcome());
}

void CMonitorDlg::OnPingButton() {
    const CheckScope check(*this, CheckKind::kPingRun);
    PingAll();
}

void CMonitorDlg::AddCheckObserver(ICheckObserver* observer) {
    m_checkObservers.push_back(observer);
}

void CMonitorDlg::RemoveCheckObserver(ICheckObserver* observer) {
    std::erase(m_checkObservers, observer);
}

void CMonitorDlg::NotifyCheckEnded(CheckKind kind) {
    const std::vector<ICheckObserver*> observers = m_checkObservers;
    for (ICheckObserver* observer : observers) observer->OnCheckEnded(kind);
}

void CMonitorDlg::PingAll() {
    const int count = m_listHosts.GetCount();
    if (count == 0 || count == LB_ERR) return;
    // The bar keeps 16 bits of its maximum.
    m_progress.SetRange(0, static_cast<WORD>(count));
    m_listResults.ResetContent();
    for (int i = 0; i < count; ++i) {
        m_progress.SetPos(i);
        PingHost(CutToCp932Bytes(m_listHosts.GetText(i), kHostTextLimit));
    }
    m_progress.SetPos(0);
}

std::vector<std::string> CMonitorDlg::ResultLines() const {
    std::vector<std::string> lines;
    const int count = m_listResults.GetCount();
    lines.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
    for (int i = 0; i < count; ++i) lines.push_back(m_listResults.GetText(i));
    return lines;
}

int CMonitorDlg::SendLogMail(const std::string& server, const std::string& sender,
                             const std::string& recipient, const std::string& subject, int quiet,
                             CProgressCtrl* progress, UnlockPrompt prompt) {
    CProgressCtrl& bar = progress ? *progress : m_progress;
    // The options, the password among them, are wiped when the call returns.
    const SmtpOptions options = ReadSmtpOptions(server, prompt);
    return ::SendLogMail(
        server, sender, recipient, subject, quiet, bar, [this] { return ResultLines(); }, options);
}
