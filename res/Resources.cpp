// The system's resources: dialog templates 102, 129, 130 and 135, icon 128
// and the string table, in the templates' Japanese texts.
#include "platform/base/DialogTemplate.h"
#include "res/Resource.h"

namespace {

constexpr DWORD kEdit = WS_BORDER | WS_TABSTOP;
constexpr DWORD kPush = WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kCheck = WS_TABSTOP | BS_AUTOCHECKBOX;
using CC = ControlClass;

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

constexpr DialogTemplate kMonitorDialog{
    IDD_KELMAR32_DIALOG, "KELMAR Ver 1.50", 311, 337, "ＭＳ Ｐゴシック", 9, WS_MINIMIZEBOX, 0,
    kMonitorItems};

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

constexpr DialogTemplate kAddressDialog{
    IDD_ADDRESS_DIALOG, "アドレスの入力", 187, 211, "ＭＳ Ｐゴシック", 9, 0, 0, kAddressItems};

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

constexpr DialogTemplate kMailOptionsDialog{
    IDD_MAIL_OPTIONS_DIALOG, "メール送信の詳細設定", 230, 141, "ＭＳ Ｐゴシック", 9, 0, 0,
    kMailOptionsItems};

constexpr DialogItemTemplate kAddHostItems[] = {
    {-1, CC::Static, "ホスト名または IPv6 アドレス", 7, 9, 216, 8, SS_LEFT},
    {IDC_HOST_TEXT, CC::Edit, "", 7, 20, 216, 14, kEdit},
    {IDC_HOST_TEXT_EXAMPLE, CC::Static, "例: server.example.jp、2001:db8::1、fe80::1%eth0", 7, 38,
     216, 8, SS_LEFT},
    {IDOK, CC::Button, "OK", 118, 54, 50, 14, WS_TABSTOP | BS_DEFPUSHBUTTON},
    {IDCANCEL, CC::Button, "キャンセル", 173, 54, 50, 14, kPush},
};

constexpr DialogTemplate kAddHostDialog{
    IDD_ADD_HOST_DIALOG, "ホスト名・IPv6 アドレスの追加", 230, 75, "ＭＳ Ｐゴシック", 9, 0, 0,
    kAddHostItems};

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

void RegisterResources() {
    RegisterDialogTemplate(kMonitorDialog);
    RegisterDialogTemplate(kAddressDialog);
    RegisterDialogTemplate(kMailOptionsDialog);
    RegisterDialogTemplate(kAddHostDialog);
    RegisterIconResource(kMainIcon);
    RegisterStringResource(IDP_SOCKETS_INIT_FAILED, "Windows ｿｹｯﾄの初期化に失敗しました。");
}
