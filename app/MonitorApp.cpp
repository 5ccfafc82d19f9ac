#include "app/MonitorApp.h"

#include <memory>
#include <string>

#include "monitor/MonitorDlg.h"
#include "platform/base/DialogTemplate.h"
#include "platform/base/MessageBox.h"
#include "platform/desktop/DBusNotifier.h"
#include "platform/desktop/SingleInstance.h"
#include "platform/desktop/TrayIcon.h"
#include "res/Resource.h"
#include "settings/SettingsFile.h"

CMonitorApp::CMonitorApp() : CWinApp(nullptr) {}

BOOL CMonitorApp::InitInstance() {
    if (!AfxSocketInit()) {
        AfxMessageBox(LoadStringResource(IDP_SOCKETS_INIT_FAILED));
        m_nExitCode = 1;  // the one failure of the program's own: scripts can see it
        return FALSE;
    }
    AfxEnableControlContainer();
    Enable3dControls();
    // One process per settings file: a second start raises the first window.
    const std::string directory = CurrentSettingsDirectory();
    CSingleInstance instance(directory);
    if (!directory.empty() && instance.Claim() == CSingleInstance::Start::kSecond) return FALSE;
    // Before the window, so that they outlive it.
    CDBusNotifier notifier;
    const std::unique_ptr<ITrayIcon> tray = CreateTrayIcon(LoadIconResource(IDR_MAINFRAME));
    CMonitorDlg dlg;
    dlg.KeepHistory();
    m_pMainWnd = &dlg;
    dlg.UseDesktop(&notifier, tray.get());
    instance.SetRaiseHandler([&dlg] { dlg.BringToFront(); });
    dlg.DoModal();
    instance.SetRaiseHandler(nullptr);
    m_pMainWnd = nullptr;
    // No message loop of our own: the program ends with the window.
    return FALSE;
}
