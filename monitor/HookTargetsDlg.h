// "通知先の設定": the webhook targets, with add, edit, remove and a test send
// from each line's own button (or of the selected one). The targets' URLs and tokens come from the
// keyring when it opens (it may ask to be unlocked); OK stores what changed there and writes the
// HOOK<n> keys; Cancel changes nothing.
#pragma once

#include <string>
#include <vector>

#include "hook/HookTarget.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Static.h"

class CHookTargetsDlg : public CDialog {
public:
    explicit CHookTargetsDlg(CWnd* parent = nullptr);

protected:
    CListBox m_listTargets;
    CStatic m_staticNote;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnAdd();
    void OnEdit();
    void OnRemove();
    // Sends the test message to the selected target (its URL as shown, also
    // when not yet stored) and shows the outcome in a box. A line's button
    // selects its line first.
    void OnTest();

    DECLARE_MESSAGE_MAP()

private:
    struct Row {
        HookEndpoint endpoint;
        std::string storedLabel;  // the label its keyring items are under; empty: none yet
        bool changed = false;     // URL, token or label to be stored
    };

    void ShowRows(int select);
    std::vector<std::string> LabelsBut(int index) const;
    // False (after a box) when the keyring did not take a secret.
    bool StoreSecrets(Row& row);
    bool Refuse(const std::string& message);

    std::vector<Row> m_rows;
    std::vector<std::string> m_removedLabels;
};

// The list's line for a target: its name, kind and host, and whether it is off.
std::string HookTargetLine(const HookEndpoint& endpoint);
