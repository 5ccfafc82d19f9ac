// The main of every widgets test: one QApplication on the offscreen
// platform, the window layer and the system's resources.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>

#include "platform/ui/WinApp.h"
#include "res/Resource.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    InitWindowLayer();
    RegisterResources();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
