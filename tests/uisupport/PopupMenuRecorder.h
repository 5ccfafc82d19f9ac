// Sees every pop-up menu while it lives, and chooses the item that choose
// names (none by default: the menu is dismissed).
#pragma once

#include <functional>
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

    std::vector<PopupMenuRequest> menus;
    std::function<int(const PopupMenuRequest&)> choose;
};
