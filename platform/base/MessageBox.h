// Message boxes: the application message box and boxes with an owner and
// caption of their own. The window layer presents them; tests see every box
// through a hook and answer it.
#pragma once

#include <functional>
#include <string>

#include "platform/base/WinTypes.h"

struct MessageBoxRequest {
    std::string text;       // UTF-8, shown as it stands (line feeds split lines)
    std::string caption;    // UTF-8
    UINT type = MB_OK;      // buttons, icon and default button bits
    void* owner = nullptr;  // the window layer's owner window, or none
};

using MessageBoxPresenter = std::function<int(const MessageBoxRequest&)>;

// The window layer installs the real presenter.
void SetMessageBoxPresenter(MessageBoxPresenter presenter);

// While a hook is set, every box goes to it instead, and its return value is
// the answer (IDOK, IDCANCEL).
void SetMessageBoxHookForTesting(MessageBoxPresenter hook);

// Presents one box and returns the button pressed. With neither presenter nor
// hook it writes the text to standard error and answers IDOK.
int PresentMessageBox(const MessageBoxRequest& request);

// The application title: the program file's name without its extension.
std::string AfxGetAppTitle();

// The application message box: the exclamation icon when the type names
// none, the application title as caption, the active window as owner.
int AfxMessageBox(const std::string& text, UINT type = MB_OK);
