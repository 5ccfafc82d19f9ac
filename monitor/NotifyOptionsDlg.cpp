/*
 * Runs the notification options dialog. OnInitDialog fills the mail-mode list, reads the stored
 * settings into m_loaded and shows them with ShowSettings. OnOK reads every control back through
 * ReadFields, which checks the fields one after another and stops at the first bad one; Refuse
 * shows that field's message and puts the focus on its box, and the dialog stays open. Only a
 * complete NotifySettings reaches WriteChangedNotifySettings, together with m_loaded, before the
 * dialog ends with IDOK. ShowSettings and ReadFields mirror each other, so what one writes into a
 * control the other reads back the same way.
 */
#include "monitor/NotifyOptionsDlg.h"

#include "platform/base/MessageBox.h"
#include "res/Resource.h"

namespace {

// In the order of MailMode's values.
constexpr const char* kMailModeNames[] = {"失敗したチェックごとに送る",
                                          "状態が変わったときだけ送る"};

// ReadNumber and ReadQuietHours pick these messages by the field that failed. The ranges in the
// text are not checked in this file; ParseNumberSetting and ParseClockTime do the parsing.
constexpr const char* kDownAfterMessage =
    "停止とみなす連続失敗は 1 から 10 までの数で入力してください。";
constexpr const char* kUpAfterMessage =
    "復旧とみなす連続成功は 1 から 10 までの数で入力してください。";
constexpr const char* kRemindMessage = "再通知の間隔は 0 から 1440 までの分数で入力してください。";
constexpr const char* kQuietTimeMessage =
    "通知しない時間帯は 00:00 から 23:59 までの時刻で入力してください。";
constexpr const char* kQuietBothMessage =
    "通知しない時間帯は開始と終了を両方入力してください (両方空欄なら設定なし)。";
constexpr const char* kQuietSameMessage =
    "通知しない時間帯の開始と終了に同じ時刻は指定できません。";

// Gives only BST_CHECKED or BST_UNCHECKED, never the third state.
int CheckOf(bool on) {
    return on ? BST_CHECKED : BST_UNCHECKED;
}

// Any state but BST_CHECKED, an indeterminate box included, reads as false.
bool IsChecked(const CButton& box) {
    return box.GetCheck() == BST_CHECKED;
}

}  // namespace

CNotifyOptionsDlg::CNotifyOptionsDlg(CWnd* parent) : CDialog(IDD_NOTIFY_OPTIONS_DIALOG, parent) {}

// Attaches each member control to its dialog item by ID. OnInitDialog calls the base class before
// it touches any control.
void CNotifyOptionsDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_DOWN_AFTER, m_editDownAfter);
    DDX_Control(pDX, IDC_UP_AFTER, m_editUpAfter);
    DDX_Control(pDX, IDC_REMIND_MINUTES, m_editRemind);
    DDX_Control(pDX, IDC_QUIET_FROM, m_editQuietFrom);
    DDX_Control(pDX, IDC_QUIET_TO, m_editQuietTo);
    DDX_Control(pDX, IDC_MAIL_MODE, m_comboMailMode);
    DDX_Control(pDX, IDC_NOTIFY_DESKTOP, m_checkDesktop);
    DDX_Control(pDX, IDC_TRAY_ICON, m_checkTray);
    DDX_Control(pDX, IDC_SCHEDULE_AT_START, m_checkScheduleAtStart);
    DDX_Control(pDX, IDC_AUTOSTART, m_checkAutostart);
    DDX_Control(pDX, IDC_CONFIRM_QUIT, m_checkConfirmQuit);
}

BOOL CNotifyOptionsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The strings go in array order, so a list index equals a MailMode value; ShowSettings and
    // ReadFields both depend on that.
    for (const char* name : kMailModeNames) m_comboMailMode.AddString(name);
    // Only OnInitDialog sets m_loaded; OnOK hands it to WriteChangedNotifySettings as the values
    // the new ones are compared against.
    m_loaded = ReadNotifySettings();
    ShowSettings(m_loaded);
    return TRUE;
}

void CNotifyOptionsDlg::ShowSettings(const NotifySettings& settings) {
    m_editDownAfter.SetWindowText(std::to_string(settings.rules.downAfter));
    m_editUpAfter.SetWindowText(std::to_string(settings.rules.upAfter));
    m_editRemind.SetWindowText(std::to_string(settings.rules.remindMinutes));
    // Both quiet boxes stay empty unless HasQuietHours holds; ReadQuietHours reads two empty boxes
    // back as no quiet hours.
    const bool quiet = settings.rules.HasQuietHours();
    m_editQuietFrom.SetWindowText(quiet ? FormatClockTime(settings.rules.quietFrom) : "");
    m_editQuietTo.SetWindowText(quiet ? FormatClockTime(settings.rules.quietTo) : "");
    // The enum value is used directly as the list index.
    m_comboMailMode.SetCurSel(static_cast<int>(settings.mailMode));
    m_checkDesktop.SetCheck(CheckOf(settings.desktop));
    m_checkTray.SetCheck(CheckOf(settings.trayIcon));
    m_checkScheduleAtStart.SetCheck(CheckOf(settings.scheduleAtStart));
    m_checkAutostart.SetCheck(CheckOf(settings.autostart));
    m_checkConfirmQuit.SetCheck(CheckOf(settings.confirmQuit));
}

void CNotifyOptionsDlg::OnOK() {
    // When ReadFields fails it has already shown the message and set the focus, so returning here
    // keeps the dialog open with the user's input intact.
    const std::optional<NotifySettings> settings = ReadFields();
    if (!settings) return;
    WriteChangedNotifySettings(m_loaded, *settings);
    EndDialog(IDOK);
}

std::optional<NotifySettings> CNotifyOptionsDlg::ReadFields() {
    // Starts from a default NotifySettings, so quiet hours left empty keep the rules' default
    // quiet fields.
    NotifySettings settings;
    // The order is down-after, up-after, reminder, then quiet hours. The first failure returns at
    // once, so only one message appears and later fields go unchecked.
    const auto downAfter = ReadNumber(m_editDownAfter, kDownAfterSetting);
    if (!downAfter) return std::nullopt;
    const auto upAfter = ReadNumber(m_editUpAfter, kUpAfterSetting);
    if (!upAfter) return std::nullopt;
    const auto remind = ReadNumber(m_editRemind, kRemindSetting);
    if (!remind) return std::nullopt;
    settings.rules.downAfter = *downAfter;
    settings.rules.upAfter = *upAfter;
    settings.rules.remindMinutes = *remind;
    if (!ReadQuietHours(settings.rules)) return std::nullopt;
    // Any selection other than the kOnChange index, including no selection (-1), gives
    // kEveryFailedCheck.
    settings.mailMode = m_comboMailMode.GetCurSel() == static_cast<int>(MailMode::kOnChange)
                            ? MailMode::kOnChange
                            : MailMode::kEveryFailedCheck;
    settings.desktop = IsChecked(m_checkDesktop);
    settings.trayIcon = IsChecked(m_checkTray);
    settings.scheduleAtStart = IsChecked(m_checkScheduleAtStart);
    settings.autostart = IsChecked(m_checkAutostart);
    settings.confirmQuit = IsChecked(m_checkConfirmQuit);
    return settings;
}

std::optional<int> CNotifyOptionsDlg::ReadNumber(CEdit& field, const NumberSetting& setting) {
    const std::optional<int> value = ParseNumberSetting(setting, field.GetWindowText());
    if (value) return value;
    // Any key that is neither down-after nor up-after gets the reminder message, so only the three
    // settings ReadFields passes are told apart.
    const char* message = setting.key == kKeyDownAfter ? kDownAfterMessage
                          : setting.key == kKeyUpAfter ? kUpAfterMessage
                                                       : kRemindMessage;
    Refuse(message, field);
    return std::nullopt;
}

// Both empty: no quiet hours. Otherwise both must be times, and differ.
bool CNotifyOptionsDlg::ReadQuietHours(AlertRules& rules) {
    const std::string fromText = m_editQuietFrom.GetWindowText();
    const std::string toText = m_editQuietTo.GetWindowText();
    if (fromText.empty() && toText.empty()) return true;
    const std::optional<int> from = ParseClockTime(fromText);
    if (!fromText.empty() && !from) return Refuse(kQuietTimeMessage, m_editQuietFrom);
    const std::optional<int> to = ParseClockTime(toText);
    if (!toText.empty() && !to) return Refuse(kQuietTimeMessage, m_editQuietTo);
    if (!from) return Refuse(kQuietBothMessage, m_editQuietFrom);
    if (!to) return Refuse(kQuietBothMessage, m_editQuietTo);
    // From and To both "07:00" parse but are refused here, with the focus on To.
    if (*from == *to) return Refuse(kQuietSameMessage, m_editQuietTo);
    rules.quietFrom = *from;
    rules.quietTo = *to;
    return true;
}

// Returns false so the bool readers can end with return Refuse(...). The box is modal with OK
// only, and the focus moves to the offending field once it closes.
bool CNotifyOptionsDlg::Refuse(const char* message, CEdit& field) {
    AfxMessageBox(message, MB_OK);
    field.SetFocus();
    return false;
}
