// The notification settings: when a host counts as down or up, reminders,
// quiet hours, the mail mode, the desktop's notifications and tray icon, and
// how the monitoring starts and ends. OK checks every field against its
// range and writes only the keys that changed; Cancel changes nothing.
#pragma once

#include <optional>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"
#include "settings/NotifySettings.h"

class CNotifyOptionsDlg : public CDialog {
public:
    explicit CNotifyOptionsDlg(CWnd* parent = nullptr);

protected:
    CEdit m_editDownAfter;
    CEdit m_editUpAfter;
    CEdit m_editRemind;
    CEdit m_editQuietFrom;
    CEdit m_editQuietTo;
    CComboBox m_comboMailMode;
    CButton m_checkDesktop;
    CButton m_checkTray;
    CButton m_checkScheduleAtStart;
    CButton m_checkAutostart;
    CButton m_checkConfirmQuit;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void ShowSettings(const NotifySettings& settings);
    // The fields as settings; none (after the field's box, with the focus
    // on it) when one holds a value out of its range.
    std::optional<NotifySettings> ReadFields();
    std::optional<int> ReadNumber(CEdit& field, const NumberSetting& setting);
    bool ReadQuietHours(AlertRules& rules);
    bool Refuse(const char* message, CEdit& field);

    NotifySettings m_loaded;
};
