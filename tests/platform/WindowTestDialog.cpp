/*
 * Holds the dialog templates the window tests build their dialogs from, and the recording dialog
 * that logs the notifications it receives. The fixtures call RegisterWindowTestTemplates before
 * creating a dialog, which registers every entry of kTemplates. Each template wraps one item array
 * in the same caption, size and font. CRecordingDlg's message map sends each listed notification
 * to a handler that appends a fixed text label to events. Tests read that log with Count, or read
 * and clear it with Take.
 */
#include "tests/platform/WindowTestDialog.h"

#include <algorithm>

#include "platform/base/DialogTemplate.h"

namespace {

constexpr DWORD kEdit = WS_BORDER | WS_TABSTOP;
constexpr DWORD kPush = WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kDefault = WS_TABSTOP | BS_DEFPUSHBUTTON;
using CC = ControlClass;

// The order of these items is the tab order the notification tests expect. The static label, the
// group box and the progress bar have no WS_TABSTOP, so tabbing skips them, and the two items with
// id -1 have no handler.
constexpr DialogItemTemplate kPlainItems[] = {
    {kEditA, CC::Edit, "", 10, 10, 80, 14, kEdit},
    {kEditB, CC::Edit, "", 10, 30, 80, 14, kEdit},
    {kCheck, CC::Button, "Check", 10, 50, 80, 10, WS_TABSTOP | BS_AUTOCHECKBOX},
    {kPushX, CC::Button, "X", 10, 65, 50, 14, kPush},
    {kList, CC::ListBox, "", 100, 10, 80, 60, LBS_NOTIFY | WS_BORDER | WS_TABSTOP},
    {-1, CC::Static, "Label", 100, 75, 50, 8, SS_LEFT},
    {-1, CC::Button, "Group", 5, 2, 190, 95, BS_GROUPBOX},
    {kProgress, CC::ProgressBar, "", 10, 100, 120, 8, WS_BORDER},
    {IDCANCEL, CC::Button, "Cancel", 140, 100, 50, 14, kPush},
};

constexpr DialogItemTemplate kDefaultButtonItems[] = {
    {kEditA, CC::Edit, "", 10, 10, 80, 14, kEdit},
    {kPushX, CC::Button, "X", 10, 30, 50, 14, kPush},
    {kDefaultD, CC::Button, "D", 70, 30, 50, 14, kDefault},
};

// The same edit and buttons as the default-button set, except that the default button D is
// disabled.
constexpr DialogItemTemplate kDisabledDefaultItems[] = {
    {kEditA, CC::Edit, "", 10, 10, 80, 14, kEdit},
    {kPushX, CC::Button, "X", 10, 30, 50, 14, kPush},
    {kDefaultD, CC::Button, "D", 70, 30, 50, 14, kDefault | WS_DISABLED},
};

// Cancel is present here but disabled; the next set has no Cancel at all.
constexpr DialogItemTemplate kDisabledCancelItems[] = {
    {kEditA, CC::Edit, "", 10, 10, 80, 14, kEdit},
    {IDCANCEL, CC::Button, "Cancel", 70, 30, 50, 14, kPush | WS_DISABLED},
};

constexpr DialogItemTemplate kNoCancelItems[] = {
    {kEditA, CC::Edit, "", 10, 10, 80, 14, kEdit},
};

// Three static labels beside one edit, with full-width and mixed-width Japanese text in fixed-size
// boxes.
constexpr DialogItemTemplate kLabelsItems[] = {
    {kEditA, CC::Edit, "", 59, 12, 121, 14, kEdit},
    {kLabel1, CC::Static, "ネットワークの名前", 12, 14, 43, 8, SS_LEFT},
    {kLabel2, CC::Static, "送信先EMailアドレス", 12, 40, 60, 8, SS_LEFT},
    {kLabel3, CC::Static, "ネットワーク名(ドメイン名)または、ＩＰアドレスを入力してください。", 12,
     60, 100, 24, SS_LEFT},
};

constexpr DWORD kDialogStyle = 0;

// Every template shares the caption, the 200 by 120 size, the font and its size 9, and style 0;
// only the id and the item list differ.
constexpr DialogTemplate Template(UINT id, std::span<const DialogItemTemplate> items) {
    return DialogTemplate{id, "Test", 200, 120, "ＭＳ Ｐゴシック", 9, kDialogStyle, 0, items};
}

constexpr DialogTemplate kTemplates[] = {
    Template(kPlainTemplate, kPlainItems),
    Template(kDefaultButtonTemplate, kDefaultButtonItems),
    Template(kDisabledDefaultTemplate, kDisabledDefaultItems),
    Template(kDisabledCancelTemplate, kDisabledCancelItems),
    Template(kNoCancelTemplate, kNoCancelItems),
    Template(kLabelsTemplate, kLabelsItems),
};

}  // namespace

void RegisterWindowTestTemplates() {
    for (const DialogTemplate& tmpl : kTemplates) RegisterDialogTemplate(tmpl);
}

// Each entry maps one notification and one control id to a handler. A pair that is not listed,
// such as kill focus on edit B, reaches no handler and leaves nothing in events.
IMPLEMENT_MESSAGE_MAP(CRecordingDlg, CDialog,
                      OnNotify<&CRecordingDlg::OnChangeA>(EN_CHANGE, kEditA),
                      OnNotify<&CRecordingDlg::OnKillFocusA>(EN_KILLFOCUS, kEditA),
                      OnNotify<&CRecordingDlg::OnChangeB>(EN_CHANGE, kEditB),
                      OnNotify<&CRecordingDlg::OnClickedCheck>(BN_CLICKED, kCheck),
                      OnNotify<&CRecordingDlg::OnClickedX>(BN_CLICKED, kPushX),
                      OnNotify<&CRecordingDlg::OnClickedD>(BN_CLICKED, kDefaultD),
                      OnNotify<&CRecordingDlg::OnSelChangeList>(LBN_SELCHANGE, kList),
                      OnNotify<&CRecordingDlg::OnDblClkList>(LBN_DBLCLK, kList),
                      OnTimerMessage<&CRecordingDlg::OnTimer>())

int CRecordingDlg::Count(const std::string& event) const {
    // Counts exact string matches, so repeated notifications each count.
    return static_cast<int>(std::count(events.begin(), events.end(), event));
}

// Swapping with an empty vector hands back the whole log and empties it in one step, so two Take
// calls never return the same event.
std::vector<std::string> CRecordingDlg::Take() {
    std::vector<std::string> taken;
    taken.swap(events);
    return taken;
}

void CRecordingDlg::OnOK() {
    // The event is logged before the base handler runs, so it is in the log whatever the base
    // class then does.
    events.push_back("OnOK");
    CDialog::OnOK();
}

void CRecordingDlg::OnCancel() {
    events.push_back("OnCancel");
    CDialog::OnCancel();
}

// The handlers log fixed strings; the tests compare against these exact texts, so changing one
// means changing the expectations with it.
void CRecordingDlg::OnChangeA() {
    events.push_back("EN_CHANGE 101");
}
void CRecordingDlg::OnKillFocusA() {
    events.push_back("EN_KILLFOCUS 101");
}
void CRecordingDlg::OnChangeB() {
    events.push_back("EN_CHANGE 102");
}
void CRecordingDlg::OnClickedCheck() {
    events.push_back("BN_CLICKED 103");
}
void CRecordingDlg::OnClickedX() {
    events.push_back("BN_CLICKED 104");
}
void CRecordingDlg::OnClickedD() {
    events.push_back("BN_CLICKED 106");
}
void CRecordingDlg::OnSelChangeList() {
    events.push_back("LBN_SELCHANGE 105");
}
void CRecordingDlg::OnDblClkList() {
    events.push_back("LBN_DBLCLK 105");
}

void CRecordingDlg::OnTimer(UINT_PTR id) {
    events.push_back("WM_TIMER " + std::to_string(id));
    // The tick is logged first and the optional onTimer hook runs after it, so a hook already
    // finds its own WM_TIMER entry in events.
    if (onTimer) onTimer(id);
}
