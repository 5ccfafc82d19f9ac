// The dialog manager's keyboard handling (Tab, Enter, Escape, typing into
// edit fields), on by default. A scope switches it on or off for its life
// and restores what was before, so that nested pumps and boxes compose.
#pragma once

class DialogKeysScope {
public:
    explicit DialogKeysScope(bool enabled);
    ~DialogKeysScope();
    DialogKeysScope(const DialogKeysScope&) = delete;
    DialogKeysScope& operator=(const DialogKeysScope&) = delete;

    static bool Enabled();

private:
    bool m_previous;
};
