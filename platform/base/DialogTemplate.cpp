/*
 * Keeps registered resources in three maps keyed by identifier. The maps hold pointers, not
 * copies, so each registered template, icon and string must outlive its lookups. Registering an
 * identifier again replaces the earlier entry.
 */
#include <map>

#include "platform/base/DialogTemplate.h"

namespace {
struct Registry {
    std::map<UINT, const DialogTemplate*> dialogs;
    std::map<UINT, const IconResource*> icons;
    std::map<UINT, const char*> strings;
};
// Built on first use, so registrations made from other static initializers find it constructed.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}
}  // namespace

void RegisterDialogTemplate(const DialogTemplate& tmpl) {
    TheRegistry().dialogs[tmpl.id] = &tmpl;
}

void RegisterIconResource(const IconResource& icon) {
    TheRegistry().icons[icon.id] = &icon;
}

void RegisterStringResource(UINT id, const char* text) {
    // Only the pointer is stored; the text must stay alive.
    TheRegistry().strings[id] = text;
}

const DialogTemplate* FindDialogTemplate(UINT id) {
    const auto it = TheRegistry().dialogs.find(id);
    return it == TheRegistry().dialogs.end() ? nullptr : it->second;
}

const IconResource* FindIconResource(UINT id) {
    const auto it = TheRegistry().icons.find(id);
    return it == TheRegistry().icons.end() ? nullptr : it->second;
}

std::string LoadStringResource(UINT id) {
    const auto it = TheRegistry().strings.find(id);
    // An unknown identifier yields the same empty string as a registered empty text.
    return it == TheRegistry().strings.end() ? std::string() : std::string(it->second);
}
