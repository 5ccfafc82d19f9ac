// Identifiers of the resources and of the controls of the dialogs.
#pragma once

inline constexpr unsigned IDD_KELMAR32_DIALOG = 102;
inline constexpr unsigned IDP_SOCKETS_INIT_FAILED = 103;
inline constexpr unsigned IDR_MAINFRAME = 128;
inline constexpr unsigned IDD_ADDRESS_DIALOG = 129;
inline constexpr unsigned IDD_MAIL_OPTIONS_DIALOG = 130;
inline constexpr unsigned IDD_NOTIFY_OPTIONS_DIALOG = 131;
inline constexpr unsigned IDD_HOOK_TARGETS_DIALOG = 133;
inline constexpr unsigned IDD_HOOK_EDIT_DIALOG = 134;
inline constexpr unsigned IDD_ADD_HOST_DIALOG = 135;
inline constexpr unsigned IDD_HISTORY_DIALOG = 137;

// Commands of the context menus (monitor/MonitorDlgMenus.cpp).
inline constexpr int IDM_MAIL_OPTIONS = 32771;
inline constexpr int IDM_NOTIFY_OPTIONS = 32800;
inline constexpr int IDM_HOOK_TARGETS = 32820;
inline constexpr int IDM_ADD_HOST = 32840;
inline constexpr int IDM_HISTORY = 32860;      // the host the menu was opened on
inline constexpr int IDM_HISTORY_ALL = 32861;  // all hosts together

// Ranges kept for what comes, so that identifiers never meet:
//   alerts and notification settings   templates 131-132, controls 1100-1199, menus 32800-32819
//   alert targets (webhooks)           templates 133-134, controls 1200-1299, menus 32820-32839
//   IPv6 host entry                    templates 135-136, controls 1300-1399, menus 32840-32859
//   history window and metrics         templates 137-138, controls 1400-1499, menus 32860-32879

// Monitor window.
inline constexpr int IDC_RESULT_LIST = 1001;
inline constexpr int IDC_ADD_ADDRESS = 1002;
inline constexpr int IDC_DELETE_ADDRESS = 1003;
inline constexpr int IDC_SCHEDULE_CHECK = 1004;
inline constexpr int IDC_MINUTES = 1005;
inline constexpr int IDC_EMAIL_CHECK = 1006;
inline constexpr int IDC_MAIL_TO = 1007;
inline constexpr int IDC_MAIL_FROM = 1008;
inline constexpr int IDC_PING = 1009;
inline constexpr int IDC_STATUS = 1010;
inline constexpr int IDC_BANNER = 1011;
inline constexpr int IDC_HOST_LIST = 1013;
inline constexpr int IDC_PROGRESS = 1014;
inline constexpr int IDC_SMTP_SERVER = 1015;
inline constexpr int IDC_SUBJECT = 1016;
inline constexpr int IDC_TEST_SEND = 1017;
// The column header: the results list's identifier plus 65536.
inline constexpr unsigned IDC_RESULT_HEADER = 66537;

// Address dialog.
inline constexpr int IDC_FOUND_LIST = 1001;
inline constexpr int IDC_SEARCH = 1002;
inline constexpr int IDC_STOP = 1003;
inline constexpr int IDC_NAME = 1005;
inline constexpr int IDC_SEARCH_STATUS = 1010;
inline constexpr int IDC_SEARCH_PROGRESS = 1014;
inline constexpr int IDC_RANGE = 1018;

// Mail options dialog.
inline constexpr int IDC_SMTP_PORT = 1020;
inline constexpr int IDC_SMTP_SECURITY = 1021;
inline constexpr int IDC_SMTP_USER = 1022;
inline constexpr int IDC_SMTP_PASSWORD = 1023;
inline constexpr int IDC_PASSWORD_NOTE = 1024;
inline constexpr int IDC_SMTP_CA_FILE = 1025;
inline constexpr int IDC_BROWSE_CA_FILE = 1026;

// Host name or IPv6 address dialog.
inline constexpr int IDC_HOST_TEXT = 1300;
inline constexpr int IDC_HOST_TEXT_EXAMPLE = 1301;
// Notification settings dialog.
inline constexpr int IDC_DOWN_AFTER = 1100;
inline constexpr int IDC_UP_AFTER = 1101;
inline constexpr int IDC_REMIND_MINUTES = 1102;
inline constexpr int IDC_QUIET_FROM = 1103;
inline constexpr int IDC_QUIET_TO = 1104;
inline constexpr int IDC_MAIL_MODE = 1105;
inline constexpr int IDC_NOTIFY_DESKTOP = 1106;
inline constexpr int IDC_TRAY_ICON = 1107;
inline constexpr int IDC_SCHEDULE_AT_START = 1108;
inline constexpr int IDC_AUTOSTART = 1109;
inline constexpr int IDC_CONFIRM_QUIT = 1110;
// Webhook targets dialog and its target's dialog.
inline constexpr int IDC_HOOK_LIST = 1200;
inline constexpr int IDC_HOOK_ADD = 1201;
inline constexpr int IDC_HOOK_EDIT = 1202;
inline constexpr int IDC_HOOK_REMOVE = 1203;
inline constexpr int IDC_HOOK_TEST = 1204;
inline constexpr int IDC_HOOK_NOTE = 1205;
inline constexpr int IDC_HOOK_KIND = 1210;
inline constexpr int IDC_HOOK_LABEL = 1211;
inline constexpr int IDC_HOOK_URL = 1212;
inline constexpr int IDC_HOOK_URL_NOTE = 1213;
inline constexpr int IDC_HOOK_TOKEN = 1214;
inline constexpr int IDC_HOOK_TOPIC = 1215;
inline constexpr int IDC_HOOK_CA_FILE = 1216;
inline constexpr int IDC_HOOK_ON = 1217;
inline constexpr int IDC_HOOK_HEADERS = 1218;
// History window.
inline constexpr int IDC_HISTORY_HOST = 1401;
inline constexpr int IDC_HISTORY_RANGE = 1402;
inline constexpr int IDC_HISTORY_DAY = 1403;
inline constexpr int IDC_HISTORY_WEEK = 1404;
inline constexpr int IDC_HISTORY_MONTH = 1405;
inline constexpr int IDC_HISTORY_CHART = 1406;
inline constexpr int IDC_HISTORY_OUTAGES = 1407;
inline constexpr int IDC_HISTORY_EXPORT = 1408;
inline constexpr int IDC_HISTORY_NOTE = 1409;

// Registers every dialog template, icon and string with the platform.
void RegisterResources();
