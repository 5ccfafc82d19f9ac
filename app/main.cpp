#include <iostream>

#include "app/InfoOption.h"
#include "app/MonitorApp.h"
#include "res/Resource.h"

CMonitorApp theApp;

int main(int argc, char** argv) {
    // --version and --help answer without a window, and without a display.
    if (const std::optional<int> status = RunInfoOption(argc, argv, std::cout)) return *status;
    RegisterResources();
    return AfxWinMain(argc, argv);
}
