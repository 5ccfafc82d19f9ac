// The advanced mail settings: port, transport security, login and extra
// trusted certificates, kept in the settings file; the password goes to the
// password store under the SMTP server, the port and the user.
#pragma once

#include <string>

#include "platform/base/SecretString.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Static.h"

class CMailOptionsDlg : public CDialog {
public:
    // server: the monitor window's SMTP server, part of the password's key.
    explicit CMailOptionsDlg(std::string server, CWnd* parent = nullptr);

protected:
    CEdit m_editPort;
    CComboBox m_comboSecurity;
    CEdit m_editUser;
    CEdit m_editPassword;
    CStatic m_staticPasswordNote;
    CEdit m_editCaFile;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Validates, stores a typed password (removes a cleared one), writes the
    // keys that changed.
    void OnOK() override;
    void OnBrowseCaFile();
    // A port at the default of the security it was shown with follows the
    // new choice; a typed one stays.
    void OnSelchangeSecurity();

    DECLARE_MESSAGE_MAP()

private:
    // The settings as the fields show them, in the settings file's terms.
    struct Fields {
        std::string port;
        int security = 0;  // -1: none chosen (the file's value could not be read)
        std::string user;
        std::string caFile;
    };

    static Fields LoadFields();
    void ShowFields(const Fields& fields);
    Fields ReadFields() const;
    // False (after a box) when a field holds what cannot be kept.
    bool CheckFields(const Fields& fields);
    // False (after a box) when a password was typed that cannot be kept.
    bool StoreTypedPassword(const Fields& fields);
    // False (after a box) when the shown password was cleared and could not
    // be removed.
    bool RemoveClearedPassword();
    void WriteChangedKeys(const Fields& fields) const;
    // The stored password of the shown key, when there is one, and the note
    // on where passwords are kept; the keyring may ask to be unlocked.
    void ShowStoredPassword();

    std::string m_server;
    Fields m_loaded;
    SecretString m_shownPassword;
    int m_shownSecurity = 0;  // the choice the port field was last matched to
};
