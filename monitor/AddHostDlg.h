// The dialog that adds a host by name or IPv6 address to the host list: one
// text field, checked before it is taken. The address dialog stays the way to
// add an IPv4 address and to sweep a range.
#pragma once

#include <string>

#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"

// What keeps a host text from being added.
enum class HostTextProblem {
    kNone,
    kEmpty,
    kBadIPv6,  // a ":" but no IPv6 address (RFC 4291 text, optional zone)
    kBadName,  // a blank or a control character
    kTooLong,  // more than a settings value holds (255 bytes of code page 932)
};

// Checks a host text as typed: a host name, a dotted IPv4 address or an IPv6
// address with an optional zone of this machine.
HostTextProblem CheckHostText(const std::string& text);

class CAddHostDlg : public CDialog {
public:
    explicit CAddHostDlg(CWnd* parent = nullptr);

    std::string m_strHost;  // the result: the field as OK took it

protected:
    CEdit m_editHost;

    void DoDataExchange(CDataExchange* pDX) override;
    // Takes the field when it holds a host; else a box says why, and the
    // dialog stays with the field focused.
    void OnOK() override;
};
