#include "platform/ui/IPAddressCtrl.h"

#include "platform/ui/qt/IPAddressWidget.h"

namespace {
IPAddressWidget* Fields(QWidget* widget) {
    return dynamic_cast<IPAddressWidget*>(widget);
}
}  // namespace

void CIPAddressCtrl::SetAddress(DWORD address) {
    SetAddress(static_cast<BYTE>(address >> 24), static_cast<BYTE>(address >> 16),
               static_cast<BYTE>(address >> 8), static_cast<BYTE>(address));
}

void CIPAddressCtrl::SetAddress(BYTE a, BYTE b, BYTE c, BYTE d) {
    if (auto* w = Fields(m_widget)) w->SetAddress({a, b, c, d});
}

int CIPAddressCtrl::GetAddress(BYTE& a, BYTE& b, BYTE& c, BYTE& d) const {
    std::array<int, 4> o{};
    const int filled = Fields(m_widget) ? Fields(m_widget)->Address(o) : 0;
    a = static_cast<BYTE>(o[0]);
    b = static_cast<BYTE>(o[1]);
    c = static_cast<BYTE>(o[2]);
    d = static_cast<BYTE>(o[3]);
    return filled;
}

int CIPAddressCtrl::GetAddress(DWORD& address) const {
    BYTE a = 0, b = 0, c = 0, d = 0;
    const int filled = GetAddress(a, b, c, d);
    address = MAKEIPADDRESS(a, b, c, d);
    return filled;
}

void CIPAddressCtrl::ClearAddress() {
    if (auto* w = Fields(m_widget)) w->Clear();
}
