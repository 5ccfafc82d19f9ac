// Internal: the Qt control of a dialog template item, with its style bits
// read and its notifications wired to the dialog.
#pragma once

struct DialogItemTemplate;
class CDialog;
class QObject;
class QWidget;

// The control of a template item, with its focus policy; statics, group
// boxes and progress bars never take the focus. Edit fields report the loss
// of focus through focusWatcher.
QWidget* CreateControl(const DialogItemTemplate& item, QWidget* parent, CDialog* dialog,
                       QObject* focusWatcher);
