/*
 * Edits one webhook endpoint in a modal dialog. OnInitDialog fills the kind list from the title
 * table and puts the stored values, secrets included, into their fields. OnOK reads every field
 * back and checks them in a fixed order, stopping at the first problem with a message box and
 * focus on that field. Only when every check passes does it replace m_endpoint and close with
 * IDOK. Secret text passes through a plain std::string only on its way into or out of a
 * SecretString.
 */
#include "monitor/HookEditDlg.h"

#include <algorithm>
#include <utility>

#include "hook/HookHeaders.h"
#include "platform/base/MessageBox.h"
#include "platform/text/Cp932.h"
#include "res/Resource.h"

namespace {

// The order must follow HookKind: KindOf and HookKindTitle convert between the list index and the
// enum by position. There are five entries, matching KindOf's clamp to 0..4.
constexpr const char* kKindTitles[] = {"ntfy", "Slack 互換 (Slack, Mattermost, Rocket.Chat)",
                                       "Discord", "Microsoft Teams (ワークフロー)", "汎用 JSON"};
// The limit counts bytes of the CP932 form, not of the UTF-8 text.
constexpr std::size_t kValueBytesMax = 255;

constexpr const char* kLabelMessage =
    "名前を入力してください (255 バイト以内、シフト JIS で表せる文字だけ)。";
constexpr const char* kLabelTakenMessage = "同じ名前の通知先がすでにあります。";
constexpr const char* kUrlMessage = "URL は https:// または http:// で始めてください。";
constexpr const char* kTopicMessage = "ntfy にはトピックを入力してください。";
constexpr const char* kHeaderNameMessage =
    "追加ヘッダーは「名前: 値」の形で、; で区切って入力してください (名前に使えるのは英数字と "
    "!#$%&'*+-.^_`|~ だけです)。";
constexpr const char* kHeaderValueMessage =
    "追加ヘッダーの値が空か、改行などの制御文字を含んでいます。";
constexpr const char* kHeaderCountMessage = "追加ヘッダーは 16 個、合わせて 4096 バイトまでです。";
constexpr const char* kHeaderReservedMessage =
    "Host, Content-Length, Content-Type, Transfer-Encoding, Connection, Expect は追加ヘッダーに"
    "指定できません (トークンがあるときは Authorization も)。";
constexpr const char* kCaFileMessage =
    "追加の証明書のパスが長すぎるか、設定ファイルに保存できない文字を含んでいます。";

// A value the settings file keeps whole and on one line.
bool FitsTheSettingsFile(const std::string& utf8) {
    // A line break would split the value across lines of the settings file.
    if (utf8.find_first_of("\r\n") != std::string::npos) return false;
    // The round trip catches characters CP932 cannot hold, since they come back changed. Two-byte
    // characters count double: 100 of them make 200 bytes and pass, 130 make 260 and fail. An
    // empty string passes.
    const std::string cp932 = Utf8ToCp932(utf8);
    return cp932.size() <= kValueBytesMax && Cp932ToUtf8(cp932) == utf8;
}

bool IsHttpUrl(std::string_view url) {
    const bool https = url.rfind("https://", 0) == 0 && url.size() > 8;
    const bool http = url.rfind("http://", 0) == 0 && url.size() > 7;
    return (https || http) && url.find_first_of(" \t\r\n") == std::string_view::npos;
}

SecretString ReadSecretField(const CEdit& field) {
    // The field's text goes straight into SecretString::Take, so no other copy is kept here.
    std::string text = field.GetWindowText();
    return SecretString::Take(text);
}

void ShowSecret(CEdit& field, const SecretString& secret) {
    std::string shown(secret.view());
    field.SetWindowText(shown);
    // Wipes the temporary plain copy once the field holds the text.
    SecretString::Wipe(shown);
}

// The box for a header text that cannot be sent; nullptr when it can.
const char* HeadersProblem(HookHeadersError error) {
    // kTooMany and kTooLong share one message; a value outside the listed cases falls back to the
    // name message.
    switch (error) {
        case HookHeadersError::kNone:
            return nullptr;
        case HookHeadersError::kBadName:
            return kHeaderNameMessage;
        case HookHeadersError::kBadValue:
            return kHeaderValueMessage;
        case HookHeadersError::kTooMany:
        case HookHeadersError::kTooLong:
            return kHeaderCountMessage;
        case HookHeadersError::kReserved:
            return kHeaderReservedMessage;
    }
    return kHeaderNameMessage;
}

HookKind KindOf(const CComboBox& combo) {
    // GetCurSel gives -1 when nothing is selected; the clamp turns that into the first kind and
    // caps any index above 4 at the last.
    return static_cast<HookKind>(std::clamp(combo.GetCurSel(), 0, 4));
}

}  // namespace

const char* HookKindTitle(HookKind kind) {
    // The kind's value must be 0..4, because it indexes the title table directly.
    return kKindTitles[static_cast<int>(kind)];
}

CHookEditDlg::CHookEditDlg(HookEndpoint endpoint, std::vector<std::string> otherLabels,
                           CWnd* parent)
    : CDialog(IDD_HOOK_EDIT_DIALOG, parent),
      m_endpoint(std::move(endpoint)),
      m_otherLabels(std::move(otherLabels)) {}

IMPLEMENT_MESSAGE_MAP(CHookEditDlg, CDialog,
                      OnNotify<&CHookEditDlg::OnSelchangeKind>(CBN_SELCHANGE, IDC_HOOK_KIND))

void CHookEditDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_HOOK_KIND, m_comboKind);
    DDX_Control(pDX, IDC_HOOK_LABEL, m_editLabel);
    DDX_Control(pDX, IDC_HOOK_URL, m_editUrl);
    DDX_Control(pDX, IDC_HOOK_URL_NOTE, m_staticUrlNote);
    DDX_Control(pDX, IDC_HOOK_TOKEN, m_editToken);
    DDX_Control(pDX, IDC_HOOK_HEADERS, m_editHeaders);
    DDX_Control(pDX, IDC_HOOK_TOPIC, m_editTopic);
    DDX_Control(pDX, IDC_HOOK_CA_FILE, m_editCaFile);
    DDX_Control(pDX, IDC_HOOK_ON, m_checkOn);
}

BOOL CHookEditDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    for (const char* title : kKindTitles) m_comboKind.AddString(title);
    const HookTarget& target = m_endpoint.target;
    m_comboKind.SetCurSel(static_cast<int>(target.kind));
    m_editLabel.SetWindowText(target.label);
    // The fields hide their characters; the note shows no more than the host.
    ShowSecret(m_editUrl, m_endpoint.url);
    m_staticUrlNote.SetWindowText(m_endpoint.url.empty() ? ""
                                                         : ShortenedUrl(m_endpoint.url.view()));
    ShowSecret(m_editToken, m_endpoint.token);
    ShowSecret(m_editHeaders, m_endpoint.headers);
    // Called after the kind is selected so that the headers field's enabled state matches the
    // stored kind.
    OnSelchangeKind();
    m_editTopic.SetWindowText(target.topic);
    m_editCaFile.SetWindowText(target.caFile);
    m_checkOn.SetCheck(target.on ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

void CHookEditDlg::OnOK() {
    HookTarget target;
    target.kind = KindOf(m_comboKind);
    target.label = m_editLabel.GetWindowText();
    target.topic = m_editTopic.GetWindowText();
    target.caFile = m_editCaFile.GetWindowText();
    target.on = m_checkOn.GetCheck() == BST_CHECKED;
    if (target.label.empty() || !FitsTheSettingsFile(target.label)) {
        Refuse(kLabelMessage, m_editLabel);
        return;
    }
    // The comparison is exact, so names differing only in letter case are both allowed.
    if (std::find(m_otherLabels.begin(), m_otherLabels.end(), target.label) !=
        m_otherLabels.end()) {
        Refuse(kLabelTakenMessage, m_editLabel);
        return;
    }
    SecretString url = ReadSecretField(m_editUrl);
    if (!IsHttpUrl(url.view())) {
        Refuse(kUrlMessage, m_editUrl);
        return;
    }
    if (target.kind == HookKind::kNtfy &&
        (target.topic.empty() || !FitsTheSettingsFile(target.topic))) {
        Refuse(kTopicMessage, m_editTopic);
        return;
    }
    if (!FitsTheSettingsFile(target.caFile)) {
        Refuse(kCaFileMessage, m_editCaFile);
        return;
    }
    SecretString token = ReadSecretField(m_editToken);
    SecretString headers;
    // Headers are read only for the JSON kind. For any other kind they stay empty, so saving drops
    // any header text the endpoint had. The token's presence decides whether Authorization is
    // reserved.
    if (target.kind == HookKind::kJson) {
        headers = ReadSecretField(m_editHeaders);
        const HookHeadersParse parse = ParseHookHeaders(headers.view(), !token.empty());
        if (const char* problem = HeadersProblem(parse.error)) {
            Refuse(problem, m_editHeaders);
            return;
        }
    }
    // Clears a topic typed for ntfy so that it is not saved with another kind.
    if (target.kind != HookKind::kNtfy) target.topic.clear();
    // Replacing m_endpoint only here means that Cancel or any refusal leaves it as it was given.
    m_endpoint = {std::move(target), std::move(url), std::move(token), std::move(headers)};
    EndDialog(IDOK);
}

void CHookEditDlg::OnSelchangeKind() {
    m_editHeaders.EnableWindow(KindOf(m_comboKind) == HookKind::kJson ? TRUE : FALSE);
}

// Returns false for callers that return its result; OnOK ignores it.
bool CHookEditDlg::Refuse(const char* message, CWnd& field) {
    AfxMessageBox(message, MB_OK);
    field.SetFocus();
    return false;
}
