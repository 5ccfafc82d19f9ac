// What a dialog template made of each control, its kind and its text, for the
// tests that hold a window's controls against the template's table.
#pragma once

#include <QString>

class QWidget;

enum class ControlKind { kPush, kCheck, kEdit, kStatic, kGroup, kList, kProgress, kCombo };

// One row of a template's table: the control's id (-1 for none), kind and
// text, its rectangle in dialog units, and whether Tab stops on it.
struct ControlCase {
    int id;
    ControlKind kind;
    const char* text;
    int x, y, cx, cy;
    bool tabStop;
};

bool IsControlKind(const QWidget* w, ControlKind kind);

// A button's, label's or group box's text, an edit's contents; empty otherwise.
QString ControlText(const QWidget* w);
