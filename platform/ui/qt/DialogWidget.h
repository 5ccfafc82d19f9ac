// Internal: the Qt side of a dialog: keyboard and close box go through the
// dialog manager's rules, painting through WM_PAINT.
#pragma once

#include <QDialog>

#include "platform/ui/qt/FocusWatcher.h"

class CDialog;

class DialogWidget : public QDialog {
public:
    DialogWidget(CDialog* owner, QWidget* parent, Qt::WindowFlags flags);

    // Watches the dialog's edit fields for the loss of focus.
    QObject* FocusWatcherObject() { return &m_focusWatcher; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // QDialog's own Escape path must not end the dialog behind our back.
    void reject() override {}

private:
    CDialog* m_owner;
    FocusWatcher m_focusWatcher;
};
