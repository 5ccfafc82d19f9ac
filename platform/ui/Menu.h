// Pop-up menus: built from items, tracked at a point, the chosen item's
// command sent to the owner window as WM_COMMAND (or returned). Tests see
// every tracked menu through a hook and choose an item.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/MessageMap.h"
#include "platform/ui/Point.h"

class CWnd;
class QMenu;

inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;
inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

// A menu command (WM_COMMAND with code 0) with that identifier.
template <auto pfn>
constexpr MessageMapEntry OnMenuCommand(int id) {
    return OnNotify<pfn>(0, id);
}

struct PopupMenuRequest {
    std::vector<std::string> items;  // texts as shown, "&" marks included; "" for a separator
    CPoint point;                    // screen coordinates
};

// Returns the index of the item to choose, or -1 to dismiss the menu.
using PopupMenuHook = std::function<int(const PopupMenuRequest&)>;
void SetPopupMenuHookForTesting(PopupMenuHook hook);

class CMenu {
public:
    CMenu() = default;
    ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    BOOL CreatePopupMenu();
    // The edit field's own menu (undo, cut, copy, paste, delete, select all),
    // whose items act on the field when chosen. FALSE for other controls.
    BOOL CreateEditMenu(CWnd& edit);
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, const std::string& text = {});
    BOOL InsertMenu(UINT position, UINT flags, UINT_PTR id = 0, const std::string& text = {});
    int GetMenuItemCount() const;
    void DestroyMenu();

    // Shows the menu at (x, y) on the screen, or under the focused control
    // when both are -1. Returns the chosen command with TPM_RETURNCMD (0 for
    // none); else sends it to owner and returns whether one was chosen.
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner);

private:
    QMenu* m_menu = nullptr;
};
