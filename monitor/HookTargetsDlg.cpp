/*
 * Lists the configured webhook targets and edits them in memory; the keyring and the settings file
 * change only on OK. At init each target is loaded with its secrets into a Row, together with the
 * name its secrets are stored under. Add and Edit go through CHookEditDlg, and Remove queues the
 * row's stored name. OK stores the secrets of changed rows, deletes the items of removed or
 * renamed names unless a row now holds that name, and then writes the target list. A failure at
 * any step shows a box and keeps the dialog open. Test sends one message to the selected row's
 * endpoint, as edited, on a worker with a time limit.
 */
#include "monitor/HookTargetsDlg.h"

#include <memory>
#include <utility>

#include "hook/HookChannel.h"
#include "monitor/HookEditDlg.h"
#include "platform/base/Clock.h"
#include "platform/base/MessageBox.h"
#include "platform/base/WorkerCall.h"
#include "platform/http/HttpPost.h"
#include "res/Resource.h"
#include "settings/HookSettings.h"

namespace {

constexpr const char* kFullMessage = "通知先は 8 件までです。";
constexpr const char* kChooseMessage = "通知先を選んでください。";
constexpr const char* kStoreFailedMessage =
    "通知先「%s」の URL、トークンまたは追加ヘッダーをキーリングに保管できませんでした。";
constexpr const char* kWriteFailedMessage = "設定ファイルに書き込めませんでした。";
// The test's whole bound (20 s) and a little for the library's first load.
constexpr int kTestLimitMs = 25 * 1000;

// Only the first "%s" is replaced, and without any format parsing, so a name that contains "%" is
// inserted as it is.
std::string Filled(const char* pattern, const std::string& label) {
    std::string text = pattern;
    const std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, label);
    return text;
}

// Apart from Done, KeptInProcess and NotStored, every result fails the save.
bool StoredFine(SecretResult result) {
    return result == SecretResult::Done || result == SecretResult::KeptInProcess ||
           result == SecretResult::NotStored;
}

// Stores the secret, or removes its item when it is empty. Without a Secret
// Service no item of ours can be there to remove: that is no failure.
SecretResult StoreOrRemove(const HookSecretKey& key, const SecretString& secret) {
    if (!secret.empty()) return StoreHookSecret(key, secret.view());
    const SecretResult removed = RemoveHookSecret(key);
    // NoService is mapped to NotStored so that StoredFine accepts it.
    return removed == SecretResult::NoService ? SecretResult::NotStored : removed;
}

// The test message sent once (no retries), on a worker while the window
// repaints; the worker owns its copies.
HttpResponse SendTest(const HookEndpoint& endpoint) {
    const std::tm local = GetLocalTimeNow();
    const AlertTime at{std::time(nullptr), local};
    // Both objects sit in shared_ptrs captured by value, so they live as long as the lambda holds
    // them, past this function's return if need be.
    auto request = std::make_shared<HttpRequest>(
        HookRequest(endpoint, HookTestMessage(FormOf(endpoint.target), at)));
    auto response = std::make_shared<HttpResponse>();
    if (!RunOnWorker([request, response] { *response = HttpPost(*request, HttpLimits{}); },
                     kTestLimitMs)) {
        // When the worker does not finish within kTestLimitMs, the test is reported as failed with
        // this text.
        response->outcome = HttpOutcome::kFailed;
        response->error = "応答を待ちきれませんでした";
    }
    return *response;
}

}  // namespace

std::string HookTargetLine(const HookEndpoint& endpoint) {
    const HookTarget& target = endpoint.target;
    // A line reads as the name, the kind in brackets and the shortened URL, each separated by two
    // spaces, with a note appended for switched-off targets.
    std::string line = target.label + "  [" + std::string(HookKindName(target.kind)) + "]  ";
    line += endpoint.url.empty() ? "URL 未設定" : ShortenedUrl(endpoint.url.view());
    if (!target.on) line += "  (送らない)";
    return line;
}

CHookTargetsDlg::CHookTargetsDlg(CWnd* parent) : CDialog(IDD_HOOK_TARGETS_DIALOG, parent) {}

IMPLEMENT_MESSAGE_MAP(CHookTargetsDlg, CDialog,
                      OnNotify<&CHookTargetsDlg::OnAdd>(BN_CLICKED, IDC_HOOK_ADD),
                      OnNotify<&CHookTargetsDlg::OnEdit>(BN_CLICKED, IDC_HOOK_EDIT),
                      OnNotify<&CHookTargetsDlg::OnEdit>(LBN_DBLCLK, IDC_HOOK_LIST),
                      OnNotify<&CHookTargetsDlg::OnRemove>(BN_CLICKED, IDC_HOOK_REMOVE),
                      OnNotify<&CHookTargetsDlg::OnTest>(BN_CLICKED, IDC_HOOK_TEST),
                      OnNotify<&CHookTargetsDlg::OnTest>(LBN_ITEMBUTTON, IDC_HOOK_LIST))

void CHookTargetsDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_HOOK_LIST, m_listTargets);
    DDX_Control(pDX, IDC_HOOK_NOTE, m_staticNote);
}

BOOL CHookTargetsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Each line's own test button; "テスト送信" tests the selected line.
    m_listTargets.SetItemButtons("テスト");
    for (const HookTarget& target : ReadHookTargets()) {
        Row row;
        // Switched-off targets too: the dialog edits them.
        row.endpoint = LoadHookEndpoint(target, UnlockPrompt::Allowed);
        // storedLabel is the name the keyring items are currently under. StoreSecrets compares it
        // with the edited name to detect a rename.
        row.storedLabel = target.label;
        m_rows.push_back(std::move(row));
    }
    // Selects the first row, or nothing (-1) when the list is empty.
    ShowRows(m_rows.empty() ? -1 : 0);
    return TRUE;
}

void CHookTargetsDlg::ShowRows(int select) {
    m_listTargets.ResetContent();
    for (const Row& row : m_rows) m_listTargets.AddString(HookTargetLine(row.endpoint));
    m_listTargets.SetCurSel(select);
}

// An index of -1 matches no row, so Add gets every name.
std::vector<std::string> CHookTargetsDlg::LabelsBut(int index) const {
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (static_cast<int>(i) != index) labels.push_back(m_rows[i].endpoint.target.label);
    }
    return labels;
}

void CHookTargetsDlg::OnAdd() {
    if (m_rows.size() >= static_cast<std::size_t>(kMaxHookTargets)) {
        Refuse(kFullMessage);
        return;
    }
    HookEndpoint fresh;
    // With two rows the default name is "通知先 3". If another target already has that name, the edit
    // dialog refuses it until it is changed.
    fresh.target.label = "通知先 " + std::to_string(m_rows.size() + 1);
    CHookEditDlg dlg(std::move(fresh), LabelsBut(-1), this);
    if (dlg.DoModal() != IDOK) return;
    // The new row has no stored name yet and is marked changed, so OK stores its secrets.
    m_rows.push_back({dlg.Endpoint(), "", true});
    ShowRows(static_cast<int>(m_rows.size()) - 1);
}

void CHookTargetsDlg::OnEdit() {
    const int index = m_listTargets.GetCurSel();
    if (index < 0 || index >= static_cast<int>(m_rows.size())) {
        Refuse(kChooseMessage);
        return;
    }
    Row& row = m_rows[static_cast<std::size_t>(index)];
    CHookEditDlg dlg(row.endpoint, LabelsBut(index), this);
    if (dlg.DoModal() != IDOK) return;
    const HookEndpoint& edited = dlg.Endpoint();
    // The flag stays true once set. A name change counts because the keyring items are keyed by
    // name; kind, topic and switch go to the settings file and do not set it.
    row.changed = row.changed || edited.url != row.endpoint.url ||
                  edited.token != row.endpoint.token || edited.headers != row.endpoint.headers ||
                  edited.target.label != row.endpoint.target.label;
    row.endpoint = edited;
    ShowRows(index);
}

void CHookTargetsDlg::OnRemove() {
    const int index = m_listTargets.GetCurSel();
    if (index < 0 || index >= static_cast<int>(m_rows.size())) {
        Refuse(kChooseMessage);
        return;
    }
    const auto at = m_rows.begin() + index;
    // An empty stored name means the row was never saved, so there are no items to delete.
    if (!at->storedLabel.empty()) m_removedLabels.push_back(at->storedLabel);
    m_rows.erase(at);
    // Keeps the same index, or moves to the new last row: removing index 2 of 3 selects index 1.
    ShowRows(m_rows.empty() ? -1 : std::min(index, static_cast<int>(m_rows.size()) - 1));
}

void CHookTargetsDlg::OnTest() {
    const int index = m_listTargets.GetCurSel();
    if (index < 0 || index >= static_cast<int>(m_rows.size())) {
        Refuse(kChooseMessage);
        return;
    }
    const HookEndpoint& endpoint = m_rows[static_cast<std::size_t>(index)].endpoint;
    const std::string label = "通知先「" + endpoint.target.label + "」へのテスト送信: ";
    if (endpoint.url.empty()) {
        AfxMessageBox(label + "URL がありません。", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Blocks this handler until the response arrives or the limit passes.
    const HttpResponse response = SendTest(endpoint);
    const std::string outcome = DescribeHttpResponse(response);
    if (response.Delivered()) {
        AfxMessageBox(label + "送信しました (" + outcome + ")", MB_OK);
    } else {
        AfxMessageBox(label + "送信できませんでした (" + outcome + ")", MB_OK | MB_ICONEXCLAMATION);
    }
}

void CHookTargetsDlg::OnOK() {
    for (Row& row : m_rows) {
        // Stops at the first row that fails. Rows before it are already stored with their flags
        // cleared, so a second OK does not store them again.
        if (!StoreSecrets(row)) return;
    }
    // Runs after storing, so names freed by renames inside StoreSecrets are included.
    for (const std::string& label : m_removedLabels) {
        bool kept = false;
        for (const Row& row : m_rows) kept = kept || row.endpoint.target.label == label;
        if (kept) continue;  // another target took the name and its items
        // Each name has three items; the results of their removal are not checked.
        RemoveHookSecret(HookUrlKey(label));
        RemoveHookSecret(HookTokenKey(label));
        RemoveHookSecret(HookHeadersKey(label));
    }
    std::vector<HookTarget> targets;
    targets.reserve(m_rows.size());
    for (const Row& row : m_rows) targets.push_back(row.endpoint.target);
    // The settings file is written last, after every keyring step has succeeded.
    if (!WriteHookTargets(targets)) {
        Refuse(kWriteFailedMessage);
        return;
    }
    EndDialog(IDOK);
}

bool CHookTargetsDlg::StoreSecrets(Row& row) {
    if (!row.changed) return true;
    const std::string& label = row.endpoint.target.label;
    // A changed row has been through the edit dialog's OK, which refuses an empty URL, so the URL
    // is always stored rather than removed.
    SecretResult url = StoreHookSecret(HookUrlKey(label), row.endpoint.url.view());
    const SecretResult token = StoreOrRemove(HookTokenKey(label), row.endpoint.token);
    const SecretResult headers = StoreOrRemove(HookHeadersKey(label), row.endpoint.headers);
    if (!StoredFine(url) || !StoredFine(token) || !StoredFine(headers))
        return Refuse(Filled(kStoreFailedMessage, label));
    // After a rename from "A" to "B", the items now live under "B" and "A" is queued; OnOK deletes
    // A's items unless some row is named "A" by then.
    if (!row.storedLabel.empty() && row.storedLabel != label)
        m_removedLabels.push_back(row.storedLabel);
    row.storedLabel = label;
    row.changed = false;
    return true;
}

// Returns false so that StoreSecrets can return its result directly.
bool CHookTargetsDlg::Refuse(const std::string& message) {
    AfxMessageBox(message, MB_OK);
    return false;
}
