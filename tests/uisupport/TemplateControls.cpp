/*
 * Maps a widget built from a dialog template back to the template table's terms. IsControlKind
 * tests whether a widget is of the Qt class that stands for a ControlKind, and ControlText reads
 * the text a table row would hold. Both accept any widget and answer false or empty when it does
 * not match.
 */
#include "tests/uisupport/TemplateControls.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "platform/ui/qt/ListBoxWidget.h"

bool IsControlKind(const QWidget* w, ControlKind kind) {
    switch (kind) {
        case ControlKind::kPush:
            return qobject_cast<const QPushButton*>(w) != nullptr;
        case ControlKind::kCheck:
            return qobject_cast<const QCheckBox*>(w) != nullptr;
        case ControlKind::kEdit:
            return qobject_cast<const QLineEdit*>(w) != nullptr;
        case ControlKind::kStatic:
            return qobject_cast<const QLabel*>(w) != nullptr;
        case ControlKind::kGroup:
            return qobject_cast<const QGroupBox*>(w) != nullptr;
        case ControlKind::kList:
            // dynamic_cast needs only C++ type information, not a Qt meta-object for
            // ListBoxWidget.
            return dynamic_cast<const ListBoxWidget*>(w) != nullptr;
        case ControlKind::kProgress:
            return qobject_cast<const QProgressBar*>(w) != nullptr;
        case ControlKind::kCombo:
            return qobject_cast<const QComboBox*>(w) != nullptr;
    }
    // Reached only for a value outside the enumerators, such as one cast from an int.
    return false;
}

QString ControlText(const QWidget* w) {
    // QAbstractButton covers both push buttons and check boxes, so kPush and kCheck rows read
    // their text here.
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
    return {};
}
