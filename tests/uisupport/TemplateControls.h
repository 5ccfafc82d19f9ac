// What a dialog template made of each control, its kind and its text, for the
// tests that hold a window's controls against the template's table.
#pragma once

#include <QString>

class QWidget;

enum class ControlKind { kPush, kCheck, kEdit, kStatic, kGroup, kList, kProgress, kCombo };

bool IsControlKind(const QWidget* w, ControlKind kind);

// A button's, label's or group box's text, an edit's contents; empty otherwise.
QString ControlText(const QWidget* w);
