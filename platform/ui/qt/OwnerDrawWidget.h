// Internal: an owner-drawn static control (SS_OWNERDRAW). It paints nothing
// of its own; each paint asks its dialog to draw it (WM_DRAWITEM, ODT_STATIC)
// into a context over the paint's painter, in the dialog's font.
#pragma once

#include <QWidget>

class CDialog;

class OwnerDrawWidget : public QWidget {
public:
    OwnerDrawWidget(CDialog* dialog, int id, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CDialog* m_dialog;
    int m_id;
};
