// The advanced mail settings dialog with its controls in reach, and a
// process cut off the session bus: no Secret Service answers, so passwords
// stay in the process and never reach the desktop's keyring.
#pragma once

#include <stdlib.h>

#include "monitor/MailOptionsDlg.h"

class TestMailOptionsDlg : public CMailOptionsDlg {
public:
    using CMailOptionsDlg::CMailOptionsDlg;
    using CMailOptionsDlg::m_comboSecurity;
    using CMailOptionsDlg::m_editCaFile;
    using CMailOptionsDlg::m_editPassword;
    using CMailOptionsDlg::m_editPort;
    using CMailOptionsDlg::m_editUser;
    using CMailOptionsDlg::m_staticPasswordNote;
};

// Set before main, so before any look-up of the bus.
inline const bool kNoSessionBus = [] {
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kelmar-test-bus", 1);
    return true;
}();
