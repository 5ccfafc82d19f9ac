/*
 * Builds a dialog window from its template and runs it modally, or shown for tests, sending Enter,
 * Escape and the close box on to OK and Cancel. CreateWindowFromTemplate creates the widget and
 * every control, and records each control with an identifier in m_controls, which GetControlWidget
 * and DDX_Control read. DoModal runs OnInitDialog and then the modal loop, unless EndDialog has
 * already run. EndDialog records m_ended and m_endCode, which DoModal returns. DestroyDialogWindow
 * stops timers, empties the control map and detaches before it deletes the widget.
 */
#include "platform/ui/Dialog.h"

#include <QIcon>
#include <QPushButton>

#include "platform/base/DialogTemplate.h"
#include "platform/ui/Timers.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/qt/ControlFactory.h"
#include "platform/ui/qt/DialogWidget.h"
#include "platform/ui/qt/QtText.h"
#include "platform/ui/qt/WidgetLink.h"
#include "platform/ui/qt/WindowLayer.h"

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    // A control that already has a widget is left alone, so repeated UpdateData calls bind it only
    // once.
    if (control.GetWidget() != nullptr || pDX == nullptr || pDX->m_pDlgWnd == nullptr) return;
    control.Attach(pDX->m_pDlgWnd->GetControlWidget(id), id);
}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_pParentWnd(parent), m_templateId(templateId) {}

CDialog::~CDialog() {
    DestroyDialogWindow();
}

IMPLEMENT_MESSAGE_MAP(CDialog, CWnd, OnNotify<&CDialog::OnOK>(BN_CLICKED, IDOK),
                      OnNotify<&CDialog::OnCancel>(BN_CLICKED, IDCANCEL))

INT_PTR CDialog::DoModal() {
    CreateWindowFromTemplate();
    // -1 when no window exists, as when no template has this identifier.
    if (m_dialog == nullptr) return -1;
    // With FALSE from OnInitDialog, the focus stays wherever OnInitDialog put it.
    if (OnInitDialog()) SetInitialFocus();
    // EndDialog called during OnInitDialog skips the loop, because done() before exec() would not
    // end a loop that starts later.
    if (!m_ended) m_dialog->exec();
    // A loop that ends without EndDialog gives IDCANCEL, whatever exec returned.
    const int result = m_ended ? m_endCode : IDCANCEL;
    DestroyDialogWindow();
    return result;
}

// The same steps as DoModal, but show() takes the place of the modal loop.
void CDialog::CreateForTesting() {
    CreateWindowFromTemplate();
    if (m_dialog == nullptr) return;
    if (OnInitDialog()) SetInitialFocus();
    m_dialog->show();
}

void CDialog::DestroyForTesting() {
    DestroyDialogWindow();
}

BOOL CDialog::OnInitDialog() {
    // The load direction (FALSE) still runs DoDataExchange, so DDX_Control binds the control
    // members before any override uses them.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // UpdateData as written always returns TRUE, so this always ends with IDOK.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::OnClose() {
    RaiseCancel();
}

void CDialog::RaiseCancel() {
    // The cancel is dropped only when a Cancel button exists and is disabled. With no Cancel
    // button at all it is still sent.
    if (GetControlWidget(IDCANCEL) != nullptr && !IsButtonEnabled(IDCANCEL)) return;
    // Going through the message map lets IDCANCEL reach OnCancel, or an override's handler, as a
    // click would.
    SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

void CDialog::EndDialog(int result) {
    // These are recorded before done() so DoModal sees them even with no window or before the loop
    // starts.
    m_ended = true;
    m_endCode = result;
    if (m_dialog) m_dialog->done(result);
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx{saveAndValidate, this};
    DoDataExchange(&dx);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

QWidget* CDialog::GetControlWidget(int id) const {
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

void CDialog::SetIcon(HICON icon, BOOL) {
    // The HICON is read as a pointer to a QIcon. A null icon is ignored, and so is the second
    // argument.
    if (m_dialog && icon) m_dialog->setWindowIcon(*static_cast<const QIcon*>(icon));
}

BOOL CDialog::IsIconic() const {
    return m_dialog && m_dialog->isMinimized() ? TRUE : FALSE;
}

bool CDialog::IsButtonEnabled(int id) const {
    const QWidget* w = GetControlWidget(id);
    return w && w->isEnabled();
}

void CDialog::HandleEnterKey() {
    // The order is: the focused push button, then the default push button, then IDOK.
    QWidget* focus = m_dialog ? m_dialog->focusWidget() : nullptr;
    if (auto* button = qobject_cast<QPushButton*>(focus)) {
        if (button->isEnabled()) button->click();
        return;
    }
    // m_controls iterates in identifier order, so the default button with the lowest identifier
    // wins.
    for (const auto& [id, widget] : m_controls) {
        auto* button = qobject_cast<QPushButton*>(widget);
        if (button == nullptr || !button->isDefault()) continue;
        if (button->isEnabled()) button->click();
        return;  // a disabled default button: Enter does nothing
    }
    SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

void CDialog::HandleEscapeKey() {
    RaiseCancel();
}

void CDialog::CreateWindowFromTemplate() {
    const DialogTemplate* tmpl = FindDialogTemplate(m_templateId);
    // When no template is found or a window is already open, m_ended and m_endCode keep their
    // values.
    if (tmpl == nullptr || m_dialog != nullptr) return;
    m_ended = false;
    m_endCode = 0;
    // With no parent, the application's main window owns the dialog.
    CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    // A dialog that is itself the main window gets no parent and becomes a top-level window.
    QWidget* parent = owner && owner != this ? owner->GetWidget() : nullptr;
    Qt::WindowFlags flags = parent ? Qt::Dialog : Qt::Window;
    // CustomizeWindowHint limits the frame to the hints listed; a minimise button comes only with
    // WS_MINIMIZEBOX.
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
             Qt::WindowCloseButtonHint;
    if (tmpl->style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
    auto* dialog = new DialogWidget(this, parent, flags);
    m_dialog = dialog;
    m_dialog->setWindowTitle(ToQString(tmpl->caption));
    const QFont font = DialogFont(tmpl->pointSize);
    m_dialog->setFont(font);
    // Only the size is used from this conversion, and the fixed size keeps the dialog from being
    // resized.
    const QRect size = DialogUnitsToPixels(font, 0, 0, tmpl->cx, tmpl->cy);
    m_dialog->setFixedSize(size.size());
    Attach(m_dialog, -1);
    LinkWindow(m_dialog, this);
    QObject* focusWatcher = dialog->FocusWatcherObject();
    for (const DialogItemTemplate& item : tmpl->items) {
        QWidget* w = CreateControl(item, m_dialog, this, focusWatcher);
        w->setGeometry(DialogUnitsToPixels(font, item.x, item.y, item.cx, item.cy));
        if (item.style & WS_DISABLED) w->setEnabled(false);
        LinkControl(w, this, item.id);
        // Controls with identifier -1 are created and linked but not mapped. With a duplicate
        // identifier, the later control replaces the earlier one in the map.
        if (item.id != -1) m_controls[item.id] = w;
    }
}

void CDialog::SetInitialFocus() {
    // The first enabled direct child that takes Tab focus gets the focus; if none qualifies,
    // nothing is focused.
    for (QWidget* w : m_dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void CDialog::DestroyDialogWindow() {
    if (m_dialog == nullptr) return;
    KillAllTimers(this);
    QDialog* dialog = m_dialog;
    // m_dialog is cleared before the delete, so calls made during deletion see no window.
    m_dialog = nullptr;
    m_controls.clear();
    Detach();  // notifications raised while the widgets go are dropped
    // Deleting the dialog also deletes its child controls.
    delete dialog;
}
