/*
 * Builds the Qt widget for one dialog template item. CreateControl picks a builder by control
 * class, and each builder reads the item's style bits and wires the widget's Qt signals to
 * NotifyParent with the matching notification code. CreateControl then sets the focus policy,
 * installs the shared context menu watcher on every control, and lowers group boxes beneath their
 * siblings. Owner-drawn list boxes hand each draw request to the dialog as a WM_DRAWITEM message.
 */
#include "platform/ui/qt/ControlFactory.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "platform/base/DialogTemplate.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/qt/CheckBoxWidget.h"
#include "platform/ui/qt/ContextMenuWatcher.h"
#include "platform/ui/qt/GroupBoxWidget.h"
#include "platform/ui/qt/IPAddressWidget.h"
#include "platform/ui/qt/ListBoxWidget.h"
#include "platform/ui/qt/OwnerDrawWidget.h"
#include "platform/ui/qt/QtRect.h"
#include "platform/ui/qt/QtText.h"
#include "platform/ui/qt/WidgetLink.h"

namespace {

// With WS_TABSTOP the control is reached by Tab as well as by click; without it, only a click
// gives it the focus.
Qt::FocusPolicy FocusFor(const DialogItemTemplate& item, bool focusable) {
    if (!focusable) return Qt::NoFocus;
    return item.style & WS_TABSTOP ? Qt::StrongFocus : Qt::ClickFocus;
}

QWidget* CreateButton(const DialogItemTemplate& item, QWidget* parent) {
    switch (item.style & BS_TYPEMASK) {
        // QCheckBox::clicked comes from operator toggles, not from setChecked, so a state set by
        // code sends no BN_CLICKED.
        case BS_AUTOCHECKBOX: {
            auto* box = new CheckBoxWidget(ToQString(item.text), parent);
            QObject::connect(box, &QCheckBox::clicked, box,
                             [box] { NotifyParent(box, BN_CLICKED); });
            return box;
        }
        case BS_GROUPBOX: {
            auto* group = new GroupBoxWidget(ToQString(item.text), parent);
            // A frame only: the controls it frames stay on top and clickable.
            group->setAttribute(Qt::WA_TransparentForMouseEvents);
            return group;
        }
        // Every other button type becomes a push button. autoDefault is off, so only
        // BS_DEFPUSHBUTTON makes a button the default.
        default: {
            auto* button = new QPushButton(ToQString(item.text), parent);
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
    // The field draws a frame only when WS_BORDER is set.
    edit->setFrame((item.style & WS_BORDER) != 0);
    if (item.style & ES_PASSWORD) edit->setEchoMode(QLineEdit::Password);
    // Digits only, as typed; pasted text is held to the same rule.
    if (item.style & ES_NUMBER)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    // The dialog's focus watcher turns this field's loss of focus into EN_KILLFOCUS.
    edit->installEventFilter(focusWatcher);
    // textEdited fires only for operator edits, so text set by code sends no EN_CHANGE.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit] { NotifyParent(edit, EN_CHANGE); });
    return edit;
}

QWidget* CreateStatic(const DialogItemTemplate& item, QWidget* parent, CDialog* dialog) {
    // An owner-drawn static gets the dialog and its id so that the dialog can draw it.
    if ((item.style & SS_TYPEMASK) == SS_OWNERDRAW)
        return new OwnerDrawWidget(dialog, item.id, parent);
    auto* label = new QLabel(ToQString(item.text), parent);
    label->setTextFormat(Qt::PlainText);
    // A plain static is left and top aligned and wraps. SS_CENTER alone centres it horizontally on
    // the top line without wrapping, and SS_CENTERIMAGE centres it vertically, also without
    // wrapping.
    Qt::Alignment align = item.style & SS_CENTER ? Qt::AlignHCenter : Qt::AlignLeft;
    align |= item.style & SS_CENTERIMAGE ? Qt::AlignVCenter : Qt::AlignTop;
    label->setAlignment(align);
    label->setWordWrap(!(item.style & (SS_CENTER | SS_CENTERIMAGE)));
    // Either the style bit or the extended edge style gives the sunken panel.
    if (item.style & SS_SUNKEN || item.exStyle & WS_EX_STATICEDGE)
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return label;
}

QWidget* CreateListBox(const DialogItemTemplate& item, QWidget* parent, CDialog* dialog) {
    const bool ownerDraw = (item.style & LBS_OWNERDRAWFIXED) != 0;
    auto* list = new ListBoxWidget((item.style & LBS_SORT) != 0, ownerDraw, parent);
    if (!(item.style & WS_BORDER)) list->setFrameStyle(QFrame::NoFrame);
    // Without LBS_NOTIFY the list reports neither selection changes, double clicks nor item
    // buttons.
    if (item.style & LBS_NOTIFY) {
        list->onSelChange = [list] { NotifyParent(list, LBN_SELCHANGE); };
        list->onDoubleClick = [list] { NotifyParent(list, LBN_DBLCLK); };
        list->onItemButton = [list] { NotifyParent(list, LBN_ITEMBUTTON); };
    }
    if (ownerDraw) {
        const UINT id = static_cast<UINT>(item.id);
        // For item 3 selected in a focused list, this sends itemID 3, ODA_DRAWENTIRE and
        // ODS_SELECTED|ODS_FOCUS. The empty-list focus request, with item -1, is sent as
        // ODA_FOCUS.
        list->onDrawItem = [dialog, list, id](const ListBoxWidget::DrawRequest& req) {
            // The dc wraps the list's painter and font; like dis, it is a local that is valid only
            // until SendMessage returns.
            CDC dc(req.painter, list->font());
            UINT state = req.selected ? ODS_SELECTED : 0;
            if (req.focused) state |= ODS_FOCUS;
            DRAWITEMSTRUCT dis{ODT_LISTBOX,
                               id,
                               static_cast<UINT>(req.item),
                               req.item < 0 ? ODA_FOCUS : ODA_DRAWENTIRE,
                               state,
                               nullptr,
                               &dc,
                               ToRect(req.rect),
                               0};
            // The control id travels in wParam and the draw structure's address in lParam.
            dialog->SendMessage(WM_DRAWITEM, id, reinterpret_cast<LPARAM>(&dis));
        };
    }
    return list;
}

// The bar shows no percentage text and starts empty on a 0..100 scale.
QWidget* CreateProgressBar(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setTextVisible(false);
    bar->setRange(0, 100);
    bar->setValue(0);
    return bar;
}

QWidget* CreateComboBox(QWidget* parent) {
    auto* combo = new QComboBox(parent);
    // activated comes only from an operator choice, and it comes even when the same entry is
    // chosen again.
    QObject::connect(combo, &QComboBox::activated, combo,
                     [combo] { NotifyParent(combo, CBN_SELCHANGE); });
    return combo;
}

bool IsGroupBox(const DialogItemTemplate& item) {
    return item.cls == ControlClass::Button && (item.style & BS_TYPEMASK) == BS_GROUPBOX;
}

}  // namespace

QWidget* CreateControl(const DialogItemTemplate& item, QWidget* parent, CDialog* dialog,
                       QObject* focusWatcher) {
    QWidget* w = nullptr;
    bool focusable = true;
    switch (item.cls) {
        case ControlClass::Button:
            w = CreateButton(item, parent);
            // A group box is only a frame, so it never takes the focus.
            focusable = !IsGroupBox(item);
            break;
        case ControlClass::Edit:
            w = CreateEdit(item, parent, focusWatcher);
            break;
        case ControlClass::Static:
            w = CreateStatic(item, parent, dialog);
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
        case ControlClass::ComboBox:
            w = CreateComboBox(parent);
            break;
    }
    w->setFocusPolicy(FocusFor(item, focusable));
    // One stateless watcher is shared by every control.
    w->installEventFilter(ContextMenuWatcher::Instance());
    // A frame only: the controls it frames stay on top.
    if (IsGroupBox(item)) w->lower();
    return w;
}
