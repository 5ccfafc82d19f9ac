// One webhook target: its kind, name, URL, token, extra headers (JSON), ntfy
// topic, extra CA file and switch. OK checks the fields; the URL, token and
// headers stay in secret memory and are shown only as the hidden characters
// of their fields.
#pragma once

#include <string>
#include <vector>

#include "hook/HookTarget.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Static.h"

class CHookEditDlg : public CDialog {
public:
    // otherLabels: the names the other targets have, which this one may not take.
    CHookEditDlg(HookEndpoint endpoint, std::vector<std::string> otherLabels,
                 CWnd* parent = nullptr);

    // The target as OK left it.
    const HookEndpoint& Endpoint() const { return m_endpoint; }

protected:
    CComboBox m_comboKind;
    CEdit m_editLabel;
    CEdit m_editUrl;
    CStatic m_staticUrlNote;
    CEdit m_editToken;
    CEdit m_editHeaders;
    CEdit m_editTopic;
    CEdit m_editCaFile;
    CButton m_checkOn;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    // The headers' field is open for the generic JSON kind only.
    void OnSelchangeKind();

    DECLARE_MESSAGE_MAP()

private:
    bool Refuse(const char* message, CWnd& field);

    HookEndpoint m_endpoint;
    std::vector<std::string> m_otherLabels;
};

// The list's names of the kinds, in HookKind's order.
const char* HookKindTitle(HookKind kind);
