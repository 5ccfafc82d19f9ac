/*
 * Routes every message box: the test hook first, then the installed presenter, otherwise a line on
 * standard error answered with IDOK. AfxMessageBox fills in the default icon and the application
 * title before routing.
 */
#include "platform/base/MessageBox.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <utility>

namespace {
MessageBoxPresenter& Presenter() {
    static MessageBoxPresenter presenter;
    return presenter;
}
MessageBoxPresenter& Hook() {
    static MessageBoxPresenter hook;
    return hook;
}
}  // namespace

void SetMessageBoxPresenter(MessageBoxPresenter presenter) {
    Presenter() = std::move(presenter);
}

void SetMessageBoxHookForTesting(MessageBoxPresenter hook) {
    Hook() = std::move(hook);
}

int PresentMessageBox(const MessageBoxRequest& request) {
    // The hook takes precedence even when a presenter is installed.
    if (Hook()) return Hook()(request);
    if (Presenter()) return Presenter()(request);
    std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
    return IDOK;
}

std::string AfxGetAppTitle() {
    // Computed once, on the first call.
    static const std::string title = [] {
        char path[PATH_MAX] = {};
        // readlink does not terminate the path, so its returned length bounds the copy.
        const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        // A fixed name is used when the link cannot be read.
        std::string name = n > 0 ? std::string(path, static_cast<std::size_t>(n)) : "kelmar32";
        // With no slash, npos + 1 wraps to 0 and the whole name is kept.
        name = name.substr(name.find_last_of('/') + 1);
        const auto dot = name.find_last_of('.');
        // "tool.exe" gives "tool". A name starting with its only dot, such as ".x", stays whole.
        return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    }();
    return title;
}

int AfxMessageBox(const std::string& text, UINT type) {
    // A zero icon field means the caller asked for no icon.
    if ((type & MB_ICONMASK) == 0) type |= MB_ICONEXCLAMATION;
    // The owner is left to the presenter: it knows the active window.
    return PresentMessageBox({text, AfxGetAppTitle(), type, nullptr});
}
