#include "monitor/MailOptionsDlg.h"

#include <optional>
#include <utility>

#include "mail/SmtpOptions.h"
#include "platform/base/MessageBox.h"
#include "platform/secret/SecretStore.h"
#include "platform/ui/FileDialog.h"
#include "res/Resource.h"
#include "settings/SettingsFile.h"
#include "settings/SmtpSettings.h"

namespace {

// In the order of SmtpSecurity's values.
constexpr const char* kSecurityNames[] = {"なし", "STARTTLS", "SSL/TLS"};

constexpr const char* kCaFileFilter =
    "PEM 証明書 (*.pem;*.crt)|*.pem;*.crt|すべてのファイル (*.*)|*.*||";

// The port field's value: 0 for empty (the security's default), none for
// anything but 1 to 65535, where the settings would fall back to the default.
std::optional<UINT> ParsePortField(const std::string& text) {
    if (text.empty()) return 0U;
    const UINT port = ParseSmtpPort(text);
    if (port == 0) return std::nullopt;
    return port;
}

SecretKey KeyOf(const std::string& server, const std::string& port, int security,
                const std::string& user) {
    SmtpOptions options;
    options.port = ParseSmtpPort(port);
    options.security = static_cast<SmtpSecurity>(security);
    options.user = user;
    return SmtpSecretKey(server, options);
}

// An empty value removes its key, as the mail fields of the monitor do.
void WriteIfChanged(std::string_view key, const std::string& before, const std::string& now) {
    if (before != now) WriteFieldSetting(key, now);
}

}  // namespace

CMailOptionsDlg::CMailOptionsDlg(std::string server, CWnd* parent)
    : CDialog(IDD_MAIL_OPTIONS_DIALOG, parent), m_server(std::move(server)) {}

IMPLEMENT_MESSAGE_MAP(CMailOptionsDlg, CDialog,
                      OnNotify<&CMailOptionsDlg::OnBrowseCaFile>(BN_CLICKED, IDC_BROWSE_CA_FILE))

void CMailOptionsDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SMTP_PORT, m_editPort);
    DDX_Control(pDX, IDC_SMTP_SECURITY, m_comboSecurity);
    DDX_Control(pDX, IDC_SMTP_USER, m_editUser);
    DDX_Control(pDX, IDC_SMTP_PASSWORD, m_editPassword);
    DDX_Control(pDX, IDC_PASSWORD_NOTE, m_staticPasswordNote);
    DDX_Control(pDX, IDC_SMTP_CA_FILE, m_editCaFile);
}

BOOL CMailOptionsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    for (const char* name : kSecurityNames) m_comboSecurity.AddString(name);
    m_loaded = LoadFields();
    ShowFields(m_loaded);
    ShowStoredPassword();
    if (!SecretServiceAvailable())
        m_staticPasswordNote.SetWindowText("パスワードは kelmar の実行中だけ保持されます");
    return TRUE;
}

CMailOptionsDlg::Fields CMailOptionsDlg::LoadFields() {
    return {ReadSetting(kKeySmtpPort, ""),
            static_cast<int>(ParseSmtpSecurity(ReadSetting(kKeySmtpSecurity, ""))),
            ReadSetting(kKeySmtpUser, ""), ReadSetting(kKeySmtpCaFile, "")};
}

void CMailOptionsDlg::ShowFields(const Fields& fields) {
    m_editPort.SetWindowText(fields.port);
    m_comboSecurity.SetCurSel(fields.security);
    m_editUser.SetWindowText(fields.user);
    m_editCaFile.SetWindowText(fields.caFile);
}

CMailOptionsDlg::Fields CMailOptionsDlg::ReadFields() const {
    const int security = m_comboSecurity.GetCurSel();
    return {m_editPort.GetWindowText(), security < 0 ? 0 : security, m_editUser.GetWindowText(),
            m_editCaFile.GetWindowText()};
}

void CMailOptionsDlg::ShowStoredPassword() {
    if (m_loaded.user.empty()) return;
    const SecretKey key = KeyOf(m_server, m_loaded.port, m_loaded.security, m_loaded.user);
    m_shownPassword = LookupSmtpPassword(key).value_or("");
    // The field hides its characters; the password is never shown in clear.
    m_editPassword.SetWindowText(m_shownPassword);
}

void CMailOptionsDlg::OnOK() {
    const Fields fields = ReadFields();
    if (!ParsePortField(fields.port)) {
        AfxMessageBox("ポート番号は 1 から 65535 までの数で入力してください。", MB_OK);
        m_editPort.SetFocus();
        return;
    }
    if (!StoreTypedPassword(fields)) return;
    WriteChangedKeys(fields);
    EndDialog(IDOK);
}

bool CMailOptionsDlg::StoreTypedPassword(const Fields& fields) {
    const std::string password = m_editPassword.GetWindowText();
    if (password.empty()) return true;
    if (fields.user.empty()) {
        AfxMessageBox("パスワードを使うにはユーザー名を入力してください。", MB_OK);
        m_editUser.SetFocus();
        return false;
    }
    const SecretKey key = KeyOf(m_server, fields.port, fields.security, fields.user);
    const SecretKey shownKey = KeyOf(m_server, m_loaded.port, m_loaded.security, m_loaded.user);
    // A password shown as stored needs storing again only under another key.
    if (password == m_shownPassword && key == shownKey) return true;
    if (StoreSmtpPassword(key, password)) return true;
    AfxMessageBox("パスワードを保存できませんでした。", MB_OK);
    return false;
}

void CMailOptionsDlg::WriteChangedKeys(const Fields& fields) const {
    if (fields.port != m_loaded.port) {
        // Leading zeros go: the key holds the number.
        const UINT port = ParseSmtpPort(fields.port);
        WriteFieldSetting(kKeySmtpPort, port == 0 ? std::string() : std::to_string(port));
    }
    if (fields.security != m_loaded.security)
        WriteSetting(kKeySmtpSecurity, std::to_string(fields.security));
    WriteIfChanged(kKeySmtpUser, m_loaded.user, fields.user);
    WriteIfChanged(kKeySmtpCaFile, m_loaded.caFile, fields.caFile);
}

void CMailOptionsDlg::OnBrowseCaFile() {
    const std::string current = m_editCaFile.GetWindowText();
    CFileDialog chooser(TRUE, nullptr, current.c_str(), OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                        kCaFileFilter, this);
    if (chooser.DoModal() == IDOK) m_editCaFile.SetWindowText(chooser.GetPathName());
}
