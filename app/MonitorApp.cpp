#include "app/MonitorApp.h"

#include "monitor/MonitorDlg.h"
#include "platform/base/DialogTemplate.h"
#include "platform/base/MessageBox.h"
#include "res/Resource.h"

CMonitorApp::CMonitorApp() : CWinApp(nullptr) {}

BOOL CMonitorApp::InitInstance() {
    if (!AfxSocketInit()) {
        AfxMessageBox(LoadStringResource(IDP_SOCKETS_INIT_FAILED));
        m_nExitCode = 1;  // the one failure of the program's own: scripts can see it
        return FALSE;
    }
    AfxEnableControlContainer();
    Enable3dControls();
    CMonitorDlg dlg;
    dlg.KeepHistory();
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    // No message loop of our own: the program ends with the window.
    return FALSE;
}
