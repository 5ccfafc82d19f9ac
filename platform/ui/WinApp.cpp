/*
 * Keeps the most recently constructed application object and starts it: AfxWinMain builds the
 * QApplication, sets up the window layer, runs that object's InitInstance and returns its
 * m_nExitCode. The file also hands out icon resources, each loaded once, and the icon size.
 */
#include "platform/ui/WinApp.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <map>
#include <memory>

#include "platform/base/DialogTemplate.h"

namespace {
// AfxWinMain finds the application object here, so that object must be constructed before
// AfxWinMain runs.
CWinApp* g_app = nullptr;
}  // namespace

CWinApp::CWinApp(const char*) {
    g_app = this;
}

CWinApp::~CWinApp() {
    if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

CWnd* AfxGetMainWnd() {
    return g_app ? g_app->m_pMainWnd : nullptr;
}

HICON LoadIconResource(UINT id) {
    // A missing resource leaves an empty slot in the cache, so a later call for that id searches
    // again.
    static std::map<UINT, std::unique_ptr<QIcon>> icons;
    auto& icon = icons[id];
    if (!icon) {
        const IconResource* res = FindIconResource(id);
        if (res == nullptr) return nullptr;
        icon = std::make_unique<QIcon>();
        if (res->xpm32) icon->addPixmap(QPixmap(res->xpm32));
        if (res->xpm16) icon->addPixmap(QPixmap(res->xpm16));
    }
    return icon.get();
}

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXICON:
        case SM_CYICON:
            return 32;
        default:
            return 0;
    }
}

int AfxWinMain(int argc, char** argv) {
    // The program takes no command line: Qt sees the program name only.
    static int qtArgc = 1;
    // Static, because QApplication keeps using the argc and argv it was given for its whole
    // lifetime.
    static char* qtArgv[] = {argc > 0 ? argv[0] : const_cast<char*>("kelmar32"), nullptr};
    QApplication app(qtArgc, qtArgv);
    InitWindowLayer();
    CWinApp* theApp = g_app;
    if (theApp == nullptr) return 1;
    theApp->InitInstance();
    return theApp->m_nExitCode;
}
