#include "monitor/MailOptionsDlg.h"

#include <optional>
#include <utility>

#include "mail/SmtpOptions.h"
#include "platform/base/MessageBox.h"
#include "platform/secret/SecretStore.h"
#include "platform/text/Cp932.h"
#include "platform/ui/FileDialog.h"
#include "res/Resource.h"
#include "settings/SettingsFile.h"
#include "settings/SmtpSettings.h"

namespace {

// In the order of SmtpSecurity's values.
constexpr const char* kSecurityNames[] = {"なし", "STARTTLS", "SSL/TLS"};

constexpr const char* kCaFileFilter =
    "PEM 証明書 (*.pem;*.crt)|*.pem;*.crt|すべてのファイル (*.*)|*.*||";

// A settings value holds at most this many CP932 bytes.
constexpr std::size_t kValueBytesMax = 255;

// Where the password is not where the operator would look for it.
const char* NoteFor(SecretResult result) {
    switch (result) {
        case SecretResult::NoService:
        case SecretResult::KeptInProcess:
            return "パスワードは kelmar の実行中だけ保持されます";
        case SecretResult::Locked:
            return "キーリングがロックされているため、保管済みのパスワードを表示できません";
        case SecretResult::TimedOut:
            return "キーリングが応答しないため、保管済みのパスワードを表示できません";
        case SecretResult::Failed:
            return "キーリングからパスワードを読めませんでした";
        case SecretResult::Done:
        case SecretResult::NotStored:
            break;
    }
    return "";
}

// Why the keyring did not take (or give up) the password, after the box's
// first sentence.
std::string Reason(SecretResult result) {
    switch (result) {
        case SecretResult::Locked:
            return "キーリングがロックされています。";
        case SecretResult::TimedOut:
            return "キーリング(Secret Service)が応答しません。";
        default:
            return "";
    }
}

// A path the settings file keeps whole: at most 255 bytes in CP932, each
// character one that CP932 has (read back, it is the same text).
bool FitsTheSettingsFile(const std::string& utf8) {
    const std::string cp932 = Utf8ToCp932(utf8);
    return cp932.size() <= kValueBytesMax && Cp932ToUtf8(cp932) == utf8;
}

// The password field's text in secret memory; the copy the field gave is wiped.
SecretString ReadPasswordField(const CEdit& field) {
    std::string text = field.GetWindowText();
    return SecretString::Take(text);
}

// The port field's value: 0 for empty (the security's default), none for
// anything but 1 to 65535, where the settings would fall back to the default.
std::optional<UINT> ParsePortField(const std::string& text) {
    if (text.empty()) return 0U;
    const UINT port = ParseSmtpPort(text);
    if (port == 0) return std::nullopt;
    return port;
}

// security -1 (none chosen) keys like none.
SecretKey KeyOf(const std::string& server, const std::string& port, int security,
                const std::string& user) {
    SmtpOptions options;
    options.port = ParseSmtpPort(port);
    options.security = security < 0 ? SmtpSecurity::None : static_cast<SmtpSecurity>(security);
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
                      OnNotify<&CMailOptionsDlg::OnBrowseCaFile>(BN_CLICKED, IDC_BROWSE_CA_FILE),
                      OnNotify<&CMailOptionsDlg::OnSelchangeSecurity>(CBN_SELCHANGE,
                                                                      IDC_SMTP_SECURITY))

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
    return TRUE;
}

CMailOptionsDlg::Fields CMailOptionsDlg::LoadFields() {
    const std::optional<SmtpSecurity> security =
        ParseSmtpSecurity(ReadSetting(kKeySmtpSecurity, ""));
    return {ReadSetting(kKeySmtpPort, ""), security ? static_cast<int>(*security) : -1,
            ReadSetting(kKeySmtpUser, ""), ReadSetting(kKeySmtpCaFile, "")};
}

void CMailOptionsDlg::ShowFields(const Fields& fields) {
    m_editPort.SetWindowText(fields.port);
    m_comboSecurity.SetCurSel(fields.security);
    m_shownSecurity = fields.security;
    m_editUser.SetWindowText(fields.user);
    m_editCaFile.SetWindowText(fields.caFile);
}

CMailOptionsDlg::Fields CMailOptionsDlg::ReadFields() const {
    return {m_editPort.GetWindowText(), m_comboSecurity.GetCurSel(), m_editUser.GetWindowText(),
            m_editCaFile.GetWindowText()};
}

void CMailOptionsDlg::ShowStoredPassword() {
    SecretResult result = SecretResult::NotStored;
    if (m_loaded.user.empty() || m_loaded.security < 0) {
        result = ProbeSecretService();
    } else {
        const SecretKey key = KeyOf(m_server, m_loaded.port, m_loaded.security, m_loaded.user);
        SecretLookup lookup = LookupSmtpPassword(key, UnlockPrompt::Allowed);
        result = lookup.result;
        m_shownPassword = std::move(lookup.password);
    }
    m_staticPasswordNote.SetWindowText(NoteFor(result));
    // The field hides its characters; the password is never shown in clear.
    std::string shown(m_shownPassword.view());
    m_editPassword.SetWindowText(shown);
    SecretString::Wipe(shown);
}

void CMailOptionsDlg::OnOK() {
    const Fields fields = ReadFields();
    if (!CheckFields(fields) || !StoreTypedPassword(fields)) return;
    WriteChangedKeys(fields);
    EndDialog(IDOK);
}

bool CMailOptionsDlg::CheckFields(const Fields& fields) {
    if (!ParsePortField(fields.port)) {
        AfxMessageBox("ポート番号は 1 から 65535 までの数で入力してください。", MB_OK);
        m_editPort.SetFocus();
        return false;
    }
    if (fields.security < 0) {
        AfxMessageBox("暗号化の方法を選んでください。", MB_OK);
        m_comboSecurity.SetFocus();
        return false;
    }
    if (!FitsTheSettingsFile(fields.caFile)) {
        // Cut or with "?" in place of a character, it would name another file.
        AfxMessageBox(
            "追加の証明書のパスが長すぎるか、設定ファイルに保存できない文字を含んでいます。"
            "255 バイト以内で、シフト JIS で表せる文字だけのパスにしてください。",
            MB_OK);
        m_editCaFile.SetFocus();
        return false;
    }
    return true;
}

bool CMailOptionsDlg::StoreTypedPassword(const Fields& fields) {
    const SecretString password = ReadPasswordField(m_editPassword);
    if (password.empty()) return RemoveClearedPassword();
    if (fields.user.empty()) {
        AfxMessageBox("パスワードを使うにはユーザー名を入力してください。", MB_OK);
        m_editUser.SetFocus();
        return false;
    }
    const SecretKey key = KeyOf(m_server, fields.port, fields.security, fields.user);
    const SecretKey shownKey = KeyOf(m_server, m_loaded.port, m_loaded.security, m_loaded.user);
    // A password shown as stored needs storing again only under another key.
    if (password == m_shownPassword && key == shownKey) return true;
    const SecretResult stored = StoreSmtpPassword(key, password.view());
    if (stored == SecretResult::Done || stored == SecretResult::KeptInProcess) return true;
    AfxMessageBox("パスワードを保存できませんでした。" + Reason(stored), MB_OK);
    m_editPassword.SetFocus();
    return false;
}

bool CMailOptionsDlg::RemoveClearedPassword() {
    // Only a password that was shown can have been cleared: an empty field
    // after a failed look-up removes nothing.
    if (m_shownPassword.empty()) return true;
    const SecretResult removed =
        RemoveSmtpPassword(KeyOf(m_server, m_loaded.port, m_loaded.security, m_loaded.user));
    if (removed == SecretResult::Done || removed == SecretResult::NotStored) return true;
    AfxMessageBox("パスワードを削除できませんでした。" + Reason(removed), MB_OK);
    m_editPassword.SetFocus();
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

void CMailOptionsDlg::OnSelchangeSecurity() {
    const int chosen = m_comboSecurity.GetCurSel();
    const UINT port = ParseSmtpPort(m_editPort.GetWindowText());
    if (m_shownSecurity >= 0 && chosen >= 0 &&
        port == DefaultSmtpPort(static_cast<SmtpSecurity>(m_shownSecurity))) {
        m_editPort.SetWindowText(
            std::to_string(DefaultSmtpPort(static_cast<SmtpSecurity>(chosen))));
    }
    m_shownSecurity = chosen;
}

void CMailOptionsDlg::OnBrowseCaFile() {
    const std::string current = m_editCaFile.GetWindowText();
    CFileDialog chooser(TRUE, nullptr, current.c_str(), OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                        kCaFileFilter, this);
    if (chooser.DoModal() == IDOK) m_editCaFile.SetWindowText(chooser.GetPathName());
}
