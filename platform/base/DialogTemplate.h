// Dialog templates and other resources as data, in the platform's own terms:
// rectangles in dialog units, styles as Windows style bits, template order
// as tab order. The res/ folder holds the system's resources and registers
// them at start-up.
#pragma once

#include <span>
#include <string>

#include "platform/base/WinTypes.h"

// Window styles.
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;  // on top-level windows
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;  // on top-level windows
inline constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
inline constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
inline constexpr DWORD DS_SETFONT = 0x0040;
inline constexpr DWORD DS_MODALFRAME = 0x0080;

// Control styles.
inline constexpr DWORD BS_PUSHBUTTON = 0x0000;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
inline constexpr DWORD BS_GROUPBOX = 0x0007;
inline constexpr DWORD BS_TYPEMASK = 0x000F;
inline constexpr DWORD ES_PASSWORD = 0x0020;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD ES_NUMBER = 0x2000;
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
inline constexpr DWORD SS_LEFT = 0x0000;
inline constexpr DWORD SS_CENTER = 0x0001;
// Drawn by the dialog (WM_DRAWITEM); a type, not a flag: compare under SS_TYPEMASK.
inline constexpr DWORD SS_OWNERDRAW = 0x000D;
inline constexpr DWORD SS_TYPEMASK = 0x001F;
inline constexpr DWORD SS_CENTERIMAGE = 0x0200;
inline constexpr DWORD SS_SUNKEN = 0x1000;
inline constexpr DWORD LBS_NOTIFY = 0x0001;
inline constexpr DWORD LBS_SORT = 0x0002;
inline constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
inline constexpr DWORD LBS_HASSTRINGS = 0x0040;
inline constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
inline constexpr DWORD HDS_BUTTONS = 0x0002;

// Window classes of the controls a template can hold.
enum class ControlClass { Button, Edit, Static, ListBox, ProgressBar, IPAddress, ComboBox };

struct DialogItemTemplate {
    int id = -1;  // -1: no identifier
    ControlClass cls = ControlClass::Static;
    const char* text = "";               // UTF-8
    short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    DWORD style = 0;                     // beyond WS_CHILD | WS_VISIBLE
    DWORD exStyle = 0;
};

struct DialogTemplate {
    UINT id = 0;
    const char* caption = "";  // UTF-8
    short cx = 0, cy = 0;      // dialog units
    const char* fontFace = "";
    int pointSize = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::span<const DialogItemTemplate> items;  // template order = tab order
};

// An icon resource: images of one icon, as XPM text (16 colours).
struct IconResource {
    UINT id = 0;
    const char* const* xpm32 = nullptr;
    const char* const* xpm16 = nullptr;
};

void RegisterDialogTemplate(const DialogTemplate& tmpl);
void RegisterIconResource(const IconResource& icon);
void RegisterStringResource(UINT id, const char* text);

const DialogTemplate* FindDialogTemplate(UINT id);
const IconResource* FindIconResource(UINT id);
// The string with that identifier; empty when there is none.
std::string LoadStringResource(UINT id);
