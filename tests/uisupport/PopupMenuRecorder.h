// Sees every pop-up menu while it lives, and chooses the item that choose
// names (none by default: the menu is dismissed).
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Menu.h"

class PopupMenuRecorder {
public:
    PopupMenuRecorder() {
        SetPopupMenuHookForTesting([this](const PopupMenuRequest& request) {
            menus.push_back(request);
            return choose ? choose(request) : -1;
        });
    }
    ~PopupMenuRecorder() { SetPopupMenuHookForTesting(nullptr); }
    PopupMenuRecorder(const PopupMenuRecorder&) = delete;
    PopupMenuRecorder& operator=(const PopupMenuRecorder&) = delete;

    // Chooses the item shown as text ("&" mark included), so that a test
    // does not depend on where other items of the menu stand.
    static std::function<int(const PopupMenuRequest&)> Item(std::string text) {
        return [text = std::move(text)](const PopupMenuRequest& request) {
            const auto at = std::find(request.items.begin(), request.items.end(), text);
            return at == request.items.end() ? -1 : static_cast<int>(at - request.items.begin());
        };
    }

    std::vector<PopupMenuRequest> menus;
    std::function<int(const PopupMenuRequest&)> choose;
};
