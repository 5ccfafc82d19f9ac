/*
 * Validates a typed host text and runs the dialog that accepts it: OnOK calls CheckHostText and
 * either stores the text in m_strHost and closes with IDOK, or shows the matching message and
 * stays open.
 */
#include "monitor/AddHostDlg.h"

#include <algorithm>

#include "platform/base/MessageBox.h"
#include "platform/base/Resolve.h"
#include "platform/text/Cp932.h"
#include "res/Resource.h"

namespace {

constexpr std::size_t kSettingValueLimit = 255;

const char* ProblemMessage(HostTextProblem problem) {
    switch (problem) {
        case HostTextProblem::kEmpty:
            return "ホスト名または IPv6 アドレスを入力してください。";
        case HostTextProblem::kBadIPv6:
            return "IPv6 アドレスの形式が正しくありません。";
        case HostTextProblem::kBadName:
            return "ホスト名に空白や制御文字は使えません。";
        case HostTextProblem::kTooLong:
            return "ホスト名は 255 バイト以内で入力してください。";
        case HostTextProblem::kNone:
            break;
    }
    return "";
}

bool IsBlankOrControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Space, every byte below it and DEL count; bytes of 0x80 and up pass, so non-ASCII names
    // reach the length test.
    return byte <= ' ' || byte == 0x7F;
}

}  // namespace

HostTextProblem CheckHostText(const std::string& text) {
    if (text.empty()) return HostTextProblem::kEmpty;
    if (std::any_of(text.begin(), text.end(), IsBlankOrControl)) return HostTextProblem::kBadName;
    // Counted in CP932 bytes, not UTF-8: a Japanese character taking 3 bytes in UTF-8 takes 2
    // here.
    if (Utf8ToCp932(text).size() > kSettingValueLimit) return HostTextProblem::kTooLong;
    // No host name has a ":"; the probe would take such a text for nothing.
    IPv6Address address;
    // The tests run in order, so "a b:c" reports a bad name, not a bad IPv6 address.
    if (text.find(':') != std::string::npos && !ParseIPv6(text, address)) {
        return HostTextProblem::kBadIPv6;
    }
    return HostTextProblem::kNone;
}

CAddHostDlg::CAddHostDlg(CWnd* parent) : CDialog(IDD_ADD_HOST_DIALOG, parent) {}

void CAddHostDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_HOST_TEXT, m_editHost);
}

void CAddHostDlg::OnOK() {
    const std::string text = m_editHost.GetWindowText();
    const HostTextProblem problem = CheckHostText(text);
    if (problem != HostTextProblem::kNone) {
        AfxMessageBox(ProblemMessage(problem), MB_OK);
        m_editHost.SetFocus();
        return;
    }
    m_strHost = text;
    EndDialog(IDOK);
}
