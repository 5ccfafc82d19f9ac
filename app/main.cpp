#include "app/MonitorApp.h"
#include "res/Resource.h"

CMonitorApp theApp;

int main(int argc, char** argv) {
    RegisterResources();
    return AfxWinMain(argc, argv);
}
