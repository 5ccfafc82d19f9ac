/*
 * Converts between the DWORD address, with the first field in the high byte, and the widget's four
 * fields.
 */
#include "platform/ui/IPAddressCtrl.h"

#include "platform/ui/qt/IPAddressWidget.h"

namespace {
IPAddressWidget* Fields(QWidget* widget) {
    return dynamic_cast<IPAddressWidget*>(widget);
}
}  // namespace

void CIPAddressCtrl::SetAddress(DWORD address) {
    // Example: MAKEIPADDRESS(192, 168, 0, 1) shifted right by 24 gives 192 for the first field.
    if (auto* w = Fields(m_widget))
        w->SetAddress({static_cast<BYTE>(address >> 24), static_cast<BYTE>(address >> 16),
                       static_cast<BYTE>(address >> 8), static_cast<BYTE>(address)});
}

int CIPAddressCtrl::GetAddress(BYTE& a, BYTE& b, BYTE& c, BYTE& d) const {
    // o starts at zero, so with no widget every byte reads 0 and the count is 0.
    std::array<int, 4> o{};
    const int filled = Fields(m_widget) ? Fields(m_widget)->Address(o) : 0;
    a = static_cast<BYTE>(o[0]);
    b = static_cast<BYTE>(o[1]);
    c = static_cast<BYTE>(o[2]);
    d = static_cast<BYTE>(o[3]);
    return filled;
}
