/*
 * A single global flag, true at start. Each scope saves it, sets it, and restores it when it ends.
 */
#include "platform/ui/DialogKeysScope.h"

namespace {
bool g_dialogKeys = true;
}  // namespace

DialogKeysScope::DialogKeysScope(bool enabled) : m_previous(g_dialogKeys) {
    g_dialogKeys = enabled;
}

DialogKeysScope::~DialogKeysScope() {
    g_dialogKeys = m_previous;
}

bool DialogKeysScope::Enabled() {
    return g_dialogKeys;
}
