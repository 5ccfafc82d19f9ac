// The application object and the program's start.
#pragma once

#include "platform/base/SocketInit.h"
#include "platform/ui/Wnd.h"

class CWinApp {
public:
    explicit CWinApp(const char* appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Start-up; returning FALSE ends the program without a message loop.
    virtual BOOL InitInstance();
    void Enable3dControls() {}
    void AfxEnableControlContainer() {}

    CWnd* m_pMainWnd = nullptr;
    // The process's exit status, returned by AfxWinMain when start-up ends.
    int m_nExitCode = 0;
};

// Icon resources (registered by res/) as icon handles, loaded once.
HICON LoadIconResource(UINT id);

inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
int GetSystemMetrics(int index);
CWnd* AfxGetMainWnd();

// Sets up the window layer on an existing QApplication: the dialog font,
// the message box presenter and the repaint hook of blocking waits.
void InitWindowLayer();

// Runs the application object's start-up inside a QApplication and returns
// its exit status; the program's main calls it.
int AfxWinMain(int argc, char** argv);
