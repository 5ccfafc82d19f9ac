// The IPv4 address control: four fields of 0..255, blank read as 0.
#pragma once

#include "platform/ui/Wnd.h"

// An address with its first field in the high byte, as the control keeps it.
constexpr DWORD MAKEIPADDRESS(BYTE a, BYTE b, BYTE c, BYTE d) {
    return (static_cast<DWORD>(a) << 24) | (static_cast<DWORD>(b) << 16) |
           (static_cast<DWORD>(c) << 8) | static_cast<DWORD>(d);
}

class CIPAddressCtrl : public CWnd {
public:
    void SetAddress(DWORD address);
    // Returns the number of non-blank fields.
    int GetAddress(BYTE& a, BYTE& b, BYTE& c, BYTE& d) const;
};
