/*
 * Keeps each link as a dynamic Qt property on the widget itself, holding raw pointers as void* in
 * a QVariant, so the properties neither own nor track the CWnd objects. A control reports to its
 * dialog only after LinkControl has given it both a dialog and an identifier.
 */
#include "platform/ui/qt/WidgetLink.h"

#include <QVariant>
#include <QWidget>

#include "platform/ui/Wnd.h"

namespace {
constexpr const char* kWindow = "kelmarWindow";
constexpr const char* kDialog = "kelmarDialog";
constexpr const char* kId = "kelmarId";

CWnd* PointerProperty(const QWidget* w, const char* name) {
    if (w == nullptr) return nullptr;
    // A missing property gives an invalid QVariant, whose value<void*>() is nullptr.
    return static_cast<CWnd*>(w->property(name).value<void*>());
}
}  // namespace

void LinkWindow(QWidget* widget, CWnd* wnd) {
    widget->setProperty(kWindow, QVariant::fromValue(static_cast<void*>(wnd)));
}

CWnd* LinkedWindow(const QWidget* widget) {
    return PointerProperty(widget, kWindow);
}

void LinkControl(QWidget* control, CWnd* dialog, int id) {
    control->setProperty(kDialog, QVariant::fromValue(static_cast<void*>(dialog)));
    control->setProperty(kId, id);
}

CWnd* ControlDialog(const QWidget* control) {
    return PointerProperty(control, kDialog);
}

int ControlId(const QWidget* control) {
    const QVariant v = control ? control->property(kId) : QVariant();
    // -1 marks a control that was never linked; a stored identifier of 0 still reads as 0.
    return v.isValid() ? v.toInt() : -1;
}

void NotifyParent(QWidget* control, UINT code) {
    CWnd* dialog = ControlDialog(control);
    if (dialog == nullptr || dialog->GetWidget() == nullptr) return;
    const int id = ControlId(control);
    // MAKEWPARAM puts the identifier in the low word and the code in the high word: identifier
    // 1013 with code 1 gives 66549.
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code)), 0);
}
