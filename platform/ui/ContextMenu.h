// WM_CONTEXTMENU: the operator asks for a control's context menu with the
// right mouse button, the menu key or Shift+F10. The control's dialog gets
// the message first; what no table binds gets the control's own menu.
#pragma once

#include "platform/ui/MessageMap.h"
#include "platform/ui/Point.h"

class CWnd;

inline constexpr UINT WM_CONTEXTMENU = 0x007B;

// The point a keyboard request carries instead of the mouse position.
inline constexpr CPoint kKeyboardContextPoint{-1, -1};

namespace message_map_detail {

template <auto pfn>
LRESULT CallContextMenu(CWnd* self, WPARAM wParam, LPARAM lParam) {
    // The message carries the control's window in its integer parameter.
    auto* control = reinterpret_cast<CWnd*>(wParam);  // NOLINT(performance-no-int-to-ptr)
    const CPoint point{static_cast<short>(LOWORD(static_cast<DWORD>(lParam))),
                       static_cast<short>(HIWORD(static_cast<DWORD>(lParam)))};
    (static_cast<Owner<pfn>*>(self)->*pfn)(control, point);
    return TRUE;
}

}  // namespace message_map_detail

// Binds OnContextMenu(CWnd* control, CPoint screenPoint); the point is
// kKeyboardContextPoint when the keyboard asked.
template <auto pfn>
constexpr MessageMapEntry OnContextMenuMessage() {
    return {WM_CONTEXTMENU, 0, 0, &message_map_detail::CallContextMenu<pfn>};
}

// The menu the control shows by itself (an edit field's undo, cut, copy,
// paste...; none for other controls), for handlers that leave a control alone.
void ShowDefaultContextMenu(CWnd& control, CPoint point);
