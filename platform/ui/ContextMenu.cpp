/*
 * Shows the control's own edit menu at point, or nothing when CreateEditMenu fails.
 */
#include "platform/ui/ContextMenu.h"

#include "platform/ui/Menu.h"

void ShowDefaultContextMenu(CWnd& control, CPoint point) {
    CMenu menu;
    if (menu.CreateEditMenu(control)) menu.TrackPopupMenu(TPM_LEFTALIGN, point.x, point.y, nullptr);
}
