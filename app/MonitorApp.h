// The application object: starts the socket layer and runs the monitor
// window modally; the program ends when the window closes.
#pragma once

#include "platform/ui/WinApp.h"

class CMonitorApp : public CWinApp {
public:
    CMonitorApp();
    BOOL InitInstance() override;
};

extern CMonitorApp theApp;
