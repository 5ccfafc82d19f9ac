// The system's resources: dialog templates 102, 129, 130, 131, 133, 134, 135
// and 137,
// icon 128 and the string table, in the templates' Japanese texts.
#include "platform/base/DialogTemplate.h"
#include "res/Resource.h"

namespace {

// Every edit box has a border and a tab stop; fields add ES_NUMBER (digits only) or ES_PASSWORD
// (masked text) on top of it.
constexpr DWORD kEdit = WS_BORDER | WS_TABSTOP;
// Ordinary push buttons; each OK button spells out WS_TABSTOP | BS_DEFPUSHBUTTON instead, making
// it the one default button of its dialog.
constexpr DWORD kPush = WS_TABSTOP | BS_PUSHBUTTON;
// BS_AUTOCHECKBOX lets a click toggle the check mark by itself, without the dialog setting it.
constexpr DWORD kCheck = WS_TABSTOP | BS_AUTOCHECKBOX;
using CC = ControlClass;

// Each item is identifier, control class, text, x, y, width, height and style, in the dialog's own
// units. Labels and group boxes share identifier -1, so none of them can be told apart by
// identifier. The results list is LBS_OWNERDRAWFIXED, so the dialog draws its lines at one fixed
// height, while the host list draws its own text. The schedule group box spans y 186 to 296 and
// holds the notification group, y 216 to 296.
constexpr DialogItemTemplate kMonitorItems[] = {
    {IDC_PING, CC::Button, "ＰＩＮＧｉｎｇ", 121, 163, 50, 14, kPush},
    {IDC_ADD_ADDRESS, CC::Button, "ＩＰ 追加", 14, 163, 50, 14, kPush},
    {IDC_DELETE_ADDRESS, CC::Button, "ＩＰ 削除", 65, 163, 50, 14, kPush},
    {IDCANCEL, CC::Button, "終了", 245, 163, 50, 14, kPush},
    {IDC_MINUTES, CC::Edit, "", 130, 195, 40, 14, kEdit},
    {IDC_MAIL_TO, CC::Edit, "", 85, 229, 154, 14, kEdit},
    {IDC_MAIL_FROM, CC::Edit, "", 85, 245, 154, 14, kEdit},
    {IDC_SMTP_SERVER, CC::Edit, "", 85, 261, 155, 14, kEdit},
    {IDC_SUBJECT, CC::Edit, "", 85, 277, 155, 14, kEdit},
    {IDC_TEST_SEND, CC::Button, "テスト送信", 30, 277, 50, 14, kPush},
    {-1, CC::Static, "Ping IP Address List", 22, 7, 83, 14, SS_CENTER | SS_CENTERIMAGE | SS_SUNKEN},
    {IDC_SCHEDULE_CHECK, CC::Button, "一定時間毎にチェックする", 29, 198, 91, 10, kCheck},
    {IDC_EMAIL_CHECK, CC::Button, "ＥＭａｉｌで通知", 29, 231, 55, 10, kCheck},
    {IDC_PROGRESS, CC::ProgressBar, "Progress1", 7, 317, 297, 12, WS_BORDER},
    {IDC_HOST_LIST, CC::ListBox, "", 13, 23, 102, 136, LBS_NOTIFY | WS_BORDER | WS_TABSTOP},
    {IDC_RESULT_LIST, CC::ListBox, "", 118, 23, 178, 121,
     LBS_OWNERDRAWFIXED | LBS_NOTIFY | WS_BORDER | WS_TABSTOP},
    {-1, CC::Static, "送信先EMailアドレス", 242, 234, 60, 8, SS_LEFT},
    {-1, CC::Static, "タイトル", 243, 280, 23, 8, SS_LEFT},
    {-1, CC::Static, "分毎", 174, 197, 15, 8, SS_LEFT},
    {IDC_STATUS, CC::Static, "Static", 7, 300, 297, 13, SS_CENTERIMAGE | SS_SUNKEN},
    {IDC_BANNER, CC::Static, "", 118, 148, 178, 8, SS_LEFT},
    {-1, CC::Static, "送信者EMailアドレス", 242, 249, 60, 8, SS_LEFT},
    {-1, CC::Static, "SMTPサーバー", 243, 265, 46, 8, SS_LEFT},
    {-1, CC::Button, "エラーの発生時に行う通知オプション", 27, 216, 277, 80, BS_GROUPBOX},
    {-1, CC::Button, "スケジュールオプション", 7, 186, 297, 110, BS_GROUPBOX},
};

// 311 by 337 units. The progress bar and the outer group box run from x 7 to 304 (7 + 297), and
// the bar ends at y 329 (317 + 12), leaving a 7-unit margin that the other seven dialogs keep too.
// Only this template sets WS_MINIMIZEBOX; all eight use the same font at 9 points.
constexpr DialogTemplate kMonitorDialog{
    IDD_KELMAR32_DIALOG, "KELMAR Ver 1.50", 311, 337, "ＭＳ Ｐゴシック", 9, WS_MINIMIZEBOX, 0,
    kMonitorItems};

// IDC_FOUND_LIST, IDC_SEARCH and IDC_STOP reuse the monitor window's 1001 to 1003, and IDC_NAME,
// IDC_SEARCH_STATUS and IDC_SEARCH_PROGRESS reuse 1005, 1010 and 1014; identifiers need only
// differ within one dialog. LBS_SORT keeps the found list sorted whatever order items are added
// in. The search button spans x 114 to 146 (114 + 32), where the stop button starts.
constexpr DialogItemTemplate kAddressItems[] = {
    {IDC_NAME, CC::Edit, "", 59, 12, 121, 14, kEdit},
    {IDOK, CC::Button, "OK", 75, 190, 50, 14, WS_TABSTOP | BS_DEFPUSHBUTTON},
    {IDCANCEL, CC::Button, "ｷｬﾝｾﾙ", 130, 190, 50, 14, kPush},
    {-1, CC::Static, "ネットワーク名", 12, 14, 43, 8, SS_LEFT},
    {-1, CC::Static, "ネットワーク名(ドメイン名)または、ＩＰアドレスを入力してください。", 12, 31,
     168, 24, SS_LEFT},
    {IDC_FOUND_LIST, CC::ListBox, "", 13, 67, 161, 73,
     WS_BORDER | WS_TABSTOP | LBS_NOTIFY | LBS_SORT},
    {IDC_RANGE, CC::IPAddress, "", 13, 144, 100, 15, WS_TABSTOP},
    {IDC_SEARCH, CC::Button, "IP検索", 114, 145, 32, 14, kPush},
    {IDC_SEARCH_PROGRESS, CC::ProgressBar, "", 13, 180, 161, 8, WS_BORDER},
    {IDC_SEARCH_STATUS, CC::Static, "", 15, 166, 158, 8, SS_LEFT},
    {IDC_STOP, CC::Button, "検索中止", 146, 145, 34, 14, kPush},
};

// 187 by 211 units. The 15-unit-tall IP address field at y 144 and the 14-unit buttons at y 145
// have their bottoms meet at 159.
constexpr DialogTemplate kAddressDialog{
    IDD_ADDRESS_DIALOG, "アドレスの入力", 187, 211, "ＭＳ Ｐゴシック", 9, 0, 0, kAddressItems};

// Labels take x 7 to 63 and fields start at 66. Rows step 18 units (7, 25, 43, 61), and the
// password note's 16-unit height leaves room for two lines before the certificate row at 97. The
// security choice is a drop-down list, so only listed entries can be picked.
constexpr DialogItemTemplate kMailOptionsItems[] = {
    {-1, CC::Static, "ポート番号", 7, 9, 56, 8, SS_LEFT},
    {IDC_SMTP_PORT, CC::Edit, "", 66, 7, 36, 14, kEdit | ES_NUMBER},
    {-1, CC::Static, "空欄なら暗号化に応じた既定値", 106, 9, 117, 8, SS_LEFT},
    {-1, CC::Static, "暗号化", 7, 27, 56, 8, SS_LEFT},
    {IDC_SMTP_SECURITY, CC::ComboBox, "", 66, 25, 70, 14, WS_TABSTOP | CBS_DROPDOWNLIST},
    {-1, CC::Static, "ユーザー名", 7, 45, 56, 8, SS_LEFT},
    {IDC_SMTP_USER, CC::Edit, "", 66, 43, 157, 14, kEdit},
    {-1, CC::Static, "パスワード", 7, 63, 56, 8, SS_LEFT},
    {IDC_SMTP_PASSWORD, CC::Edit, "", 66, 61, 157, 14, kEdit | ES_PASSWORD},
    {IDC_PASSWORD_NOTE, CC::Static, "", 66, 78, 157, 16, SS_LEFT},
    {-1, CC::Static, "追加の証明書", 7, 99, 56, 8, SS_LEFT},
    {IDC_SMTP_CA_FILE, CC::Edit, "", 66, 97, 117, 14, kEdit},
    {IDC_BROWSE_CA_FILE, CC::Button, "参照...", 186, 97, 37, 14, kPush},
    {IDOK, CC::Button, "OK", 118, 120, 50, 14, WS_TABSTOP | BS_DEFPUSHBUTTON},
    {IDCANCEL, CC::Button, "キャンセル", 173, 120, 50, 14, kPush},
};

// 230 by 141 units; OK runs from x 118 to 168 and Cancel from 173 to 223, 5 units apart.
constexpr DialogTemplate kMailOptionsDialog{
    IDD_MAIL_OPTIONS_DIALOG, "メール送信の詳細設定", 230, 141, "ＭＳ Ｐゴシック", 9, 0, 0,
    kMailOptionsItems};

// The label column starts at x 7 and is 80 wide. The 24-unit count edits end at 114, and their
// unit labels start at 118. Text rows step 18 units (7 to 79) and check boxes 14 units (99 to
// 155). The quiet-hours edits lack ES_NUMBER, which would refuse the colon of HH:MM.
constexpr DialogItemTemplate kNotifyOptionsItems[] = {
    {-1, CC::Static, "停止とみなす連続失敗", 7, 9, 80, 8, SS_LEFT},
    {IDC_DOWN_AFTER, CC::Edit, "", 90, 7, 24, 14, kEdit | ES_NUMBER},
    {-1, CC::Static, "回 (1～10)", 118, 9, 105, 8, SS_LEFT},
    {-1, CC::Static, "復旧とみなす連続成功", 7, 27, 80, 8, SS_LEFT},
    {IDC_UP_AFTER, CC::Edit, "", 90, 25, 24, 14, kEdit | ES_NUMBER},
    {-1, CC::Static, "回 (1～10)", 118, 27, 105, 8, SS_LEFT},
    {-1, CC::Static, "停止中の再通知", 7, 45, 80, 8, SS_LEFT},
    {IDC_REMIND_MINUTES, CC::Edit, "", 90, 43, 24, 14, kEdit | ES_NUMBER},
    {-1, CC::Static, "分毎 (0 なら再通知しない)", 118, 45, 105, 8, SS_LEFT},
    {-1, CC::Static, "通知しない時間帯", 7, 63, 80, 8, SS_LEFT},
    {IDC_QUIET_FROM, CC::Edit, "", 90, 61, 30, 14, kEdit},
    {-1, CC::Static, "～", 123, 63, 10, 8, SS_LEFT},
    {IDC_QUIET_TO, CC::Edit, "", 135, 61, 30, 14, kEdit},
    {-1, CC::Static, "(HH:MM)", 169, 63, 54, 8, SS_LEFT},
    {-1, CC::Static, "メール通知", 7, 81, 80, 8, SS_LEFT},
    {IDC_MAIL_MODE, CC::ComboBox, "", 90, 79, 133, 14, WS_TABSTOP | CBS_DROPDOWNLIST},
    {IDC_NOTIFY_DESKTOP, CC::Button, "デスクトップに通知する", 7, 99, 216, 10, kCheck},
    {IDC_TRAY_ICON, CC::Button, "トレイにアイコンを表示する", 7, 113, 216, 10, kCheck},
    {IDC_SCHEDULE_AT_START, CC::Button, "起動したら定期チェックを始める", 7, 127, 216, 10, kCheck},
    {IDC_AUTOSTART, CC::Button, "ログインしたら kelmar を起動する", 7, 141, 216, 10, kCheck},
    {IDC_CONFIRM_QUIT, CC::Button, "定期チェック中の終了を確認する", 7, 155, 216, 10, kCheck},
    {IDOK, CC::Button, "OK", 118, 174, 50, 14, WS_TABSTOP | BS_DEFPUSHBUTTON},
    {IDCANCEL, CC::Button, "キャンセル", 173, 174, 50, 14, kPush},
};

// 230 by 195 units; the buttons end at y 188 (174 + 14).
constexpr DialogTemplate kNotifyOptionsDialog{
    IDD_NOTIFY_OPTIONS_DIALOG, "通知の詳細設定", 230, 195, "ＭＳ Ｐゴシック", 9, 0, 0,
    kNotifyOptionsItems};

// The list takes x 7 to 207 and the buttons x 212 to 262. Add, Edit and Remove step 18 units from
// y 18, and the test button stands apart at 80. The note's right edge, 7 + 255, meets the buttons'
// 262.
constexpr DialogItemTemplate kHookTargetsItems[] = {
    {-1, CC::Static, "状態が変わったときに知らせる Webhook (8 件まで)", 7, 7, 250, 8, SS_LEFT},
    {IDC_HOOK_LIST, CC::ListBox, "", 7, 18, 200, 96, LBS_NOTIFY | WS_BORDER | WS_TABSTOP},
    {IDC_HOOK_ADD, CC::Button, "追加...", 212, 18, 50, 14, kPush},
    {IDC_HOOK_EDIT, CC::Button, "編集...", 212, 36, 50, 14, kPush},
    {IDC_HOOK_REMOVE, CC::Button, "削除", 212, 54, 50, 14, kPush},
    {IDC_HOOK_TEST, CC::Button, "テスト送信", 212, 80, 50, 14, kPush},
    {IDC_HOOK_NOTE, CC::Static, "URL、トークン、追加ヘッダーはキーリングに保管されます", 7, 118,
     255, 8, SS_LEFT},
    {IDOK, CC::Button, "OK", 157, 134, 50, 14, WS_TABSTOP | BS_DEFPUSHBUTTON},
    {IDCANCEL, CC::Button, "キャンセル", 212, 134, 50, 14, kPush},
};

// 269 by 155 units, wider than the other option dialogs to hold the 200-unit list and its button
// column.
constexpr DialogTemplate kHookTargetsDialog{
    IDD_HOOK_TARGETS_DIALOG, "通知先の設定", 269, 155, "ＭＳ Ｐゴシック", 9, 0, 0,
    kHookTargetsItems};

// URL, token and extra headers are all masked with ES_PASSWORD. Two 8-unit notes sit under the URL
// (y 60) and the headers (y 106), pushing the rows after each of them down.
constexpr DialogItemTemplate kHookEditItems[] = {
    {-1, CC::Static, "種類", 7, 9, 56, 8, SS_LEFT},
    {IDC_HOOK_KIND, CC::ComboBox, "", 66, 7, 157, 14, WS_TABSTOP | CBS_DROPDOWNLIST},
    {-1, CC::Static, "名前", 7, 27, 56, 8, SS_LEFT},
    {IDC_HOOK_LABEL, CC::Edit, "", 66, 25, 157, 14, kEdit},
    {-1, CC::Static, "URL", 7, 45, 56, 8, SS_LEFT},
    {IDC_HOOK_URL, CC::Edit, "", 66, 43, 157, 14, kEdit | ES_PASSWORD},
    {IDC_HOOK_URL_NOTE, CC::Static, "", 66, 60, 157, 8, SS_LEFT},
    {-1, CC::Static, "トークン", 7, 73, 56, 8, SS_LEFT},
    {IDC_HOOK_TOKEN, CC::Edit, "", 66, 71, 157, 14, kEdit | ES_PASSWORD},
    {-1, CC::Static, "追加ヘッダー", 7, 91, 56, 8, SS_LEFT},
    {IDC_HOOK_HEADERS, CC::Edit, "", 66, 89, 157, 14, kEdit | ES_PASSWORD},
    {-1, CC::Static, "JSON のみ。「名前: 値」を ; で区切る", 66, 106, 157, 8, SS_LEFT},
    {-1, CC::Static, "トピック (ntfy)", 7, 121, 56, 8, SS_LEFT},
    {IDC_HOOK_TOPIC, CC::Edit, "", 66, 119, 157, 14, kEdit},
    {-1, CC::Static, "追加の証明書", 7, 139, 56, 8, SS_LEFT},
    {IDC_HOOK_CA_FILE, CC::Edit, "", 66, 137, 157, 14, kEdit},
    {IDC_HOOK_ON, CC::Button, "この通知先に送る", 66, 155, 157, 10, kCheck},
    {IDOK, CC::Button, "OK", 118, 172, 50, 14, WS_TABSTOP | BS_DEFPUSHBUTTON},
    {IDCANCEL, CC::Button, "キャンセル", 173, 172, 50, 14, kPush},
};

// 230 by 193 units; OK and Cancel end at y 186.
constexpr DialogTemplate kHookEditDialog{
    IDD_HOOK_EDIT_DIALOG, "通知先", 230, 193, "ＭＳ Ｐゴシック", 9, 0, 0, kHookEditItems};

// The edit and both texts are 216 units wide, the full 230 less two 7-unit margins.
constexpr DialogItemTemplate kAddHostItems[] = {
    {-1, CC::Static, "ホスト名または IPv6 アドレス", 7, 9, 216, 8, SS_LEFT},
    {IDC_HOST_TEXT, CC::Edit, "", 7, 20, 216, 14, kEdit},
    {IDC_HOST_TEXT_EXAMPLE, CC::Static, "例: server.example.jp、2001:db8::1、fe80::1%eth0", 7, 38,
     216, 8, SS_LEFT},
    {IDOK, CC::Button, "OK", 118, 54, 50, 14, WS_TABSTOP | BS_DEFPUSHBUTTON},
    {IDCANCEL, CC::Button, "キャンセル", 173, 54, 50, 14, kPush},
};

// 230 by 75 units, the shortest template here.
constexpr DialogTemplate kAddHostDialog{
    IDD_ADD_HOST_DIALOG, "ホスト名・IPv6 アドレスの追加", 230, 75, "ＭＳ Ｐゴシック", 9, 0, 0,
    kAddHostItems};

// The chart is SS_OWNERDRAW, so it paints nothing itself and its dialog draws it on each
// WM_DRAWITEM. The outages list has no LBS_NOTIFY, so it sends no selection notifications. The
// three uptime figures at y 28 start with empty text.
constexpr DialogItemTemplate kHistoryItems[] = {
    {-1, CC::Static, "ホスト", 7, 9, 24, 8, SS_LEFT},
    {IDC_HISTORY_HOST, CC::ComboBox, "", 33, 7, 150, 14, WS_TABSTOP | CBS_DROPDOWNLIST},
    {-1, CC::Static, "期間", 192, 9, 20, 8, SS_LEFT},
    {IDC_HISTORY_RANGE, CC::ComboBox, "", 214, 7, 60, 14, WS_TABSTOP | CBS_DROPDOWNLIST},
    {-1, CC::Static, "稼働率  24 時間", 7, 28, 56, 8, SS_LEFT},
    {IDC_HISTORY_DAY, CC::Static, "", 65, 28, 40, 8, SS_LEFT},
    {-1, CC::Static, "7 日", 110, 28, 18, 8, SS_LEFT},
    {IDC_HISTORY_WEEK, CC::Static, "", 130, 28, 40, 8, SS_LEFT},
    {-1, CC::Static, "30 日", 175, 28, 20, 8, SS_LEFT},
    {IDC_HISTORY_MONTH, CC::Static, "", 197, 28, 40, 8, SS_LEFT},
    {IDC_HISTORY_CHART, CC::Static, "", 7, 41, 316, 118, SS_OWNERDRAW},
    {-1, CC::Static, "停止と復旧", 7, 164, 80, 8, SS_LEFT},
    {IDC_HISTORY_OUTAGES, CC::ListBox, "", 7, 174, 316, 76, WS_BORDER | WS_TABSTOP},
    {IDC_HISTORY_NOTE, CC::Static, "", 7, 258, 200, 8, SS_LEFT},
    {IDC_HISTORY_EXPORT, CC::Button, "CSV 出力...", 213, 255, 55, 14, kPush},
    {IDCANCEL, CC::Button, "閉じる", 273, 255, 50, 14, kPush},
};

// 330 by 276 units, the widest template. The chart and the outage list span 316 units, which is
// 330 less two margins.
constexpr DialogTemplate kHistoryDialog{
    IDD_HISTORY_DIALOG, "履歴", 330, 276, "ＭＳ Ｐゴシック", 9, 0, 0, kHistoryItems};

// One pixmap row a line, as drawn.
// clang-format off
// Icon 128: a monitor screen with a pulse line, 16 colours at most.
const char* const kIcon32[] = {
    "32 32 7 1",
    ". c None",
    "k c #000000",
    "g c #808080",
    "w c #C0C0C0",
    "b c #000080",
    "G c #00FF00",
    "r c #FF0000",
    "................................",
    "................................",
    "................................",
    "..kkkkkkkkkkkkkkkkkkkkkkkkkkkk..",
    "..kggggggggggggggggggggggggggk..",
    "..kggggggggggggggggggggggggggk..",
    "..kggbbbbbbbbbbbbbbbbbbbbbbggk..",
    "..kggbbbbbbbbbbbbbbbbbbbrrbggk..",
    "..kggbbbbbbbbbbbbbbbbbbbrrbggk..",
    "..kggbbbbbbbGGbbbbbbbbbbbbbggk..",
    "..kggbbbbbbbGGbbbbbbbbbbbbbggk..",
    "..kggbbbbbbGGGbbGGbbbbbbbbbggk..",
    "..kggbbbbbbGbGbbGGGbbbbbbbbggk..",
    "..kggbbbbbbGbGbbGbGbbbbbbbbggk..",
    "..kggGGGGGGGbbGbGbbGGGGGGGGggk..",
    "..kggbbbbbbbbbGGbbbbbbbbbbbggk..",
    "..kggbbbbbbbbbGGbbbbbbbbbbbggk..",
    "..kggbbbbbbbbbGGbbbbbbbbbbbggk..",
    "..kggbbbbbbbbbGGbbbbbbbbbbbggk..",
    "..kggbbbbbbbbbbGbbbbbbbbbbbggk..",
    "..kggbbbbbbbbbbbbbbbbbbbbbbggk..",
    "..kggggggggggggggggggggggggggk..",
    "..kggggggggggggggggggggggggggk..",
    "..kkkkkkkkkkkkkkkkkkkkkkkkkkkk..",
    ".............gggggg.............",
    ".............gggggg.............",
    ".............gggggg.............",
    "........kwwwwwwwwwwwwwwk........",
    "........kkkkkkkkkkkkkkkk........",
    "................................",
    "................................",
    "................................",
};

// Both icons are XPM. The first string gives width, height, colour count and characters per pixel;
// the next seven each map one character to a colour, with '.' mapped to none, that is,
// transparent.
const char* const kIcon16[] = {
    "16 16 7 1",
    ". c None",
    "k c #000000",
    "g c #808080",
    "w c #C0C0C0",
    "b c #000080",
    "G c #00FF00",
    "r c #FF0000",
    "................",
    ".kkkkkkkkkkkkkk.",
    ".gggggggggggggk.",
    ".gbbbbbbbbbbrgk.",
    ".gbbbbGbbbbbbgk.",
    ".gbbbbGbGbbbbgk.",
    ".gbbbGGbGGbbbgk.",
    ".gGGGGbGGGGGGgk.",
    ".gbbbbbGbbbbbgk.",
    ".gbbbbbGbbbbbgk.",
    ".gggggggggggggk.",
    ".kkkkkkkkkkkkkk.",
    "......ggg.......",
    "....wwwwwwwk....",
    "................",
    "................",
};
// clang-format on

constexpr IconResource kMainIcon{IDR_MAINFRAME, kIcon32, kIcon16};

}  // namespace

// Each template is registered under the identifier inside it. The tables are namespace-scope
// constants with static storage, so they stay valid after this returns.
void RegisterResources() {
    RegisterDialogTemplate(kMonitorDialog);
    RegisterDialogTemplate(kAddressDialog);
    RegisterDialogTemplate(kMailOptionsDialog);
    RegisterDialogTemplate(kNotifyOptionsDialog);
    RegisterDialogTemplate(kHookTargetsDialog);
    RegisterDialogTemplate(kHookEditDialog);
    RegisterDialogTemplate(kAddHostDialog);

    RegisterDialogTemplate(kHistoryDialog);
    // One icon resource carries both pixmaps under IDR_MAINFRAME, 128.
    RegisterIconResource(kMainIcon);
    // The socket start-up failure message is the only string registered, under
    // IDP_SOCKETS_INIT_FAILED.
    RegisterStringResource(IDP_SOCKETS_INIT_FAILED, "Windows ｿｹｯﾄの初期化に失敗しました。");
}
