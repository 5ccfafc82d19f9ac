#include "platform/ui/Dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "platform/base/DialogTemplate.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/qt/IPAddressWidget.h"
#include "platform/ui/qt/ListBoxWidget.h"
#include "platform/ui/qt/WidgetLink.h"
#include "platform/ui/qt/WindowLayer.h"

namespace {

bool g_dialogKeys = true;

// Edit fields report the loss of focus as EN_KILLFOCUS.
class FocusWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut)
            NotifyParent(static_cast<QWidget*>(watched), EN_KILLFOCUS);
        return false;
    }
};

// The Qt side of a dialog: keyboard and close box go through the dialog
// manager's rules, painting through WM_PAINT.
class DialogWidget : public QDialog {
public:
    DialogWidget(CDialog* owner, QWidget* parent, Qt::WindowFlags flags)
        : QDialog(parent, flags), m_owner(owner) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (!CDialog::DialogKeysEnabled()) return;
        switch (event->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                m_owner->HandleEnterKey();
                return;
            case Qt::Key_Escape:
                m_owner->HandleEscapeKey();
                return;
            default:
                event->ignore();
        }
    }
    void closeEvent(QCloseEvent* event) override {
        // The dialog ends only through EndDialog.
        event->ignore();
        if (!m_owner->IsEnded()) m_owner->OnClose();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        m_owner->SetCurrentPainter(&painter);
        m_owner->SendMessage(WM_PAINT);
        m_owner->SetCurrentPainter(nullptr);
    }
    // QDialog's own Escape path must not end the dialog behind our back.
    void reject() override {}

public:
    QObject* FocusWatcherObject() { return &m_focusWatcher; }

private:
    CDialog* m_owner;
    FocusWatcher m_focusWatcher;
};

// The platform's check box takes a click anywhere in its rectangle, not only
// on its box and label.
class CheckBoxWidget : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// The platform's group box: an etched frame whose top edge runs through the
// middle of the title, the title written on the dialog's face near the left.
class GroupBoxWidget : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QFontMetrics fm(font());
        const QRect frame = rect().adjusted(0, fm.height() / 2, -2, -2);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(frame);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawRect(frame.translated(1, 1));
        if (title().isEmpty()) return;
        const QRect text(kTitleIndent, 0, fm.horizontalAdvance(title()) + 4, fm.height());
        painter.fillRect(text, palette().color(QPalette::Window));
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                       QPalette::WindowText));
        painter.drawText(text, Qt::AlignCenter, title());
    }

private:
    static constexpr int kTitleIndent = 6;
};

Qt::FocusPolicy FocusFor(const DialogItemTemplate& item, bool focusable) {
    if (!focusable) return Qt::NoFocus;
    return item.style & WS_TABSTOP ? Qt::StrongFocus : Qt::ClickFocus;
}

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8 ? utf8 : "");
}

QWidget* CreateButton(const DialogItemTemplate& item, QWidget* parent) {
    switch (item.style & BS_TYPEMASK) {
        case BS_AUTOCHECKBOX: {
            auto* box = new CheckBoxWidget(Text(item.text), parent);
            QObject::connect(box, &QCheckBox::clicked, box,
                             [box] { NotifyParent(box, BN_CLICKED); });
            return box;
        }
        case BS_GROUPBOX: {
            auto* group = new GroupBoxWidget(Text(item.text), parent);
            // A frame only: the controls it frames stay on top and clickable.
            group->setAttribute(Qt::WA_TransparentForMouseEvents);
            return group;
        }
        default: {
            auto* button = new QPushButton(Text(item.text), parent);
            button->setAutoDefault(false);
            button->setDefault((item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
            QObject::connect(button, &QPushButton::clicked, button,
                             [button] { NotifyParent(button, BN_CLICKED); });
            return button;
        }
    }
}

QWidget* CreateEdit(const DialogItemTemplate& item, QWidget* parent, QObject* focusWatcher) {
    auto* edit = new QLineEdit(parent);
    edit->setFrame((item.style & WS_BORDER) != 0);
    edit->installEventFilter(focusWatcher);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit] { NotifyParent(edit, EN_CHANGE); });
    return edit;
}

QWidget* CreateStatic(const DialogItemTemplate& item, QWidget* parent) {
    auto* label = new QLabel(Text(item.text), parent);
    label->setTextFormat(Qt::PlainText);
    Qt::Alignment align = item.style & SS_CENTER ? Qt::AlignHCenter : Qt::AlignLeft;
    align |= item.style & SS_CENTERIMAGE ? Qt::AlignVCenter : Qt::AlignTop;
    label->setAlignment(align);
    label->setWordWrap(!(item.style & (SS_CENTER | SS_CENTERIMAGE)));
    if (item.style & SS_SUNKEN || item.exStyle & WS_EX_STATICEDGE)
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return label;
}

// How far a label may grow to its right: to the dialog's edge or to the
// first other control beside it (group box frames aside).
int RoomRightOf(const QLabel* label) {
    int right = label->parentWidget()->width();
    const QRect band(label->x() + label->width(), label->y(), right, label->height());
    for (const QWidget* w :
         label->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w == label || qobject_cast<const QGroupBox*>(w) != nullptr) continue;
        if (w->geometry().intersects(band)) right = std::min(right, w->x());
    }
    return right - label->x();
}

// The stand-in font runs a little wider than the templates' own: a one-line
// static that would wrap part of its text out of sight shows it on one line,
// widened as far as the controls around it allow.
void FitOneLineStatic(QLabel* label) {
    const QFontMetrics fm(label->font());
    if (!label->wordWrap() || label->height() >= 2 * fm.height()) return;
    label->setWordWrap(false);
    const int needed = fm.horizontalAdvance(label->text()) + 2 * label->frameWidth();
    if (needed > label->width())
        label->resize(std::max(label->width(), std::min(needed, RoomRightOf(label))),
                      label->height());
}

QWidget* CreateListBox(const DialogItemTemplate& item, QWidget* parent, CDialog* dialog) {
    const bool ownerDraw = (item.style & LBS_OWNERDRAWFIXED) != 0;
    auto* list = new ListBoxWidget((item.style & LBS_SORT) != 0, ownerDraw, parent);
    if (!(item.style & WS_BORDER)) list->setFrameStyle(QFrame::NoFrame);
    if (item.style & LBS_NOTIFY) {
        list->onSelChange = [list] { NotifyParent(list, LBN_SELCHANGE); };
        list->onDoubleClick = [list] { NotifyParent(list, LBN_DBLCLK); };
    }
    if (ownerDraw) {
        const UINT id = static_cast<UINT>(item.id);
        list->onDrawItem = [dialog, list, id](const ListBoxWidget::DrawRequest& req) {
            CDC dc(req.painter, list->font());
            UINT state = req.selected ? ODS_SELECTED : 0;
            if (req.focused) state |= ODS_FOCUS;
            DRAWITEMSTRUCT dis{
                ODT_LISTBOX,
                id,
                static_cast<UINT>(req.item),
                req.item < 0 ? ODA_FOCUS : ODA_DRAWENTIRE,
                state,
                nullptr,
                &dc,
                RECT{req.rect.left(), req.rect.top(), req.rect.left() + req.rect.width(),
                     req.rect.top() + req.rect.height()},
                0};
            dialog->SendMessage(WM_DRAWITEM, id, reinterpret_cast<LPARAM>(&dis));
        };
    }
    return list;
}

QWidget* CreateProgressBar(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setTextVisible(false);
    bar->setRange(0, 100);
    bar->setValue(0);
    return bar;
}

bool IsGroupBox(const DialogItemTemplate& item) {
    return item.cls == ControlClass::Button && (item.style & BS_TYPEMASK) == BS_GROUPBOX;
}

// The control of a template item, with its focus policy; statics, group
// boxes and progress bars never take the focus.
QWidget* CreateControl(const DialogItemTemplate& item, QWidget* parent, CDialog* dialog,
                       QObject* focusWatcher) {
    QWidget* w = nullptr;
    bool focusable = true;
    switch (item.cls) {
        case ControlClass::Button:
            w = CreateButton(item, parent);
            focusable = !IsGroupBox(item);
            break;
        case ControlClass::Edit:
            w = CreateEdit(item, parent, focusWatcher);
            break;
        case ControlClass::Static:
            w = CreateStatic(item, parent);
            focusable = false;
            break;
        case ControlClass::ListBox:
            w = CreateListBox(item, parent, dialog);
            break;
        case ControlClass::ProgressBar:
            w = CreateProgressBar(parent);
            focusable = false;
            break;
        case ControlClass::IPAddress:
            w = new IPAddressWidget(parent);
            break;
    }
    w->setFocusPolicy(FocusFor(item, focusable));
    // A frame only: the controls it frames stay on top.
    if (IsGroupBox(item)) w->lower();
    return w;
}

}  // namespace

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    if (control.GetWidget() != nullptr || pDX == nullptr || pDX->m_pDlgWnd == nullptr) return;
    control.Attach(pDX->m_pDlgWnd->GetControlWidget(id), id);
}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_pParentWnd(parent), m_templateId(templateId) {}

CDialog::~CDialog() {
    DestroyDialogWindow();
}

IMPLEMENT_MESSAGE_MAP(CDialog, CWnd, OnNotify<&CDialog::OnOK>(BN_CLICKED, IDOK),
                      OnNotify<&CDialog::OnCancel>(BN_CLICKED, IDCANCEL))

void CDialog::SetDialogKeysEnabled(bool enabled) {
    g_dialogKeys = enabled;
}

bool CDialog::DialogKeysEnabled() {
    return g_dialogKeys;
}

INT_PTR CDialog::DoModal() {
    CreateWindowFromTemplate();
    if (m_dialog == nullptr) return -1;
    if (OnInitDialog()) SetInitialFocus();
    if (!m_ended) m_dialog->exec();
    const int result = m_ended ? m_endCode : IDCANCEL;
    DestroyDialogWindow();
    return result;
}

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
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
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
    if (GetControlWidget(IDCANCEL) != nullptr && !IsButtonEnabled(IDCANCEL)) return;
    SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

void CDialog::EndDialog(int result) {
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

CWnd* CDialog::GetDlgItem(int id) {
    QWidget* widget = GetControlWidget(id);
    if (widget == nullptr) return nullptr;
    auto& wnd = m_tempWnds[id];
    if (!wnd) wnd = std::make_unique<CWnd>();
    if (wnd->GetWidget() != widget) wnd->Attach(widget, id);
    return wnd.get();
}

void CDialog::SetIcon(HICON icon, BOOL) {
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
    QWidget* focus = m_dialog ? m_dialog->focusWidget() : nullptr;
    if (auto* button = qobject_cast<QPushButton*>(focus)) {
        if (button->isEnabled()) button->click();
        return;
    }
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
    if (tmpl == nullptr || m_dialog != nullptr) return;
    m_ended = false;
    m_endCode = 0;
    // With no parent, the application's main window owns the dialog.
    CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    QWidget* parent = owner && owner != this ? owner->GetWidget() : nullptr;
    Qt::WindowFlags flags = parent ? Qt::Dialog : Qt::Window;
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
             Qt::WindowCloseButtonHint;
    if (tmpl->style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
    m_dialog = new DialogWidget(this, parent, flags);
    m_dialog->setWindowTitle(Text(tmpl->caption));
    const QFont font = DialogFont(tmpl->pointSize);
    m_dialog->setFont(font);
    const QRect size = DialogUnitsToPixels(font, 0, 0, tmpl->cx, tmpl->cy);
    m_dialog->setFixedSize(size.size());
    Attach(m_dialog, -1);
    LinkWindow(m_dialog, this);
    QObject* focusWatcher = static_cast<DialogWidget*>(m_dialog)->FocusWatcherObject();
    for (const DialogItemTemplate& item : tmpl->items) {
        QWidget* w = CreateControl(item, m_dialog, this, focusWatcher);
        w->setGeometry(DialogUnitsToPixels(font, item.x, item.y, item.cx, item.cy));
        if (item.style & WS_DISABLED) w->setEnabled(false);
        LinkControl(w, this, item.id);
        if (item.id != -1) m_controls[item.id] = w;
    }
    for (QLabel* label : m_dialog->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        FitOneLineStatic(label);
}

void CDialog::SetInitialFocus() {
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
    m_dialog = nullptr;
    m_controls.clear();
    m_tempWnds.clear();
    Detach();  // notifications raised while the widgets go are dropped
    delete dialog;
}
