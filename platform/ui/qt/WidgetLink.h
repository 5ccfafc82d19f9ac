// Internal: how a Qt widget knows its window object, its dialog and its
// control identifier, and how a control raises a notification.
#pragma once

#include "platform/base/WinTypes.h"

class QWidget;
class CWnd;

void LinkWindow(QWidget* widget, CWnd* wnd);  // the CWnd that owns a top-level widget
CWnd* LinkedWindow(const QWidget* widget);
void LinkControl(QWidget* control, CWnd* dialog, int id);
CWnd* ControlDialog(const QWidget* control);
int ControlId(const QWidget* control);

// Sends WM_COMMAND with the notification code from the control to its
// dialog, unless the dialog is being torn down.
void NotifyParent(QWidget* control, UINT code);
