// Start-up of the socket layer.
#pragma once

#include "platform/base/WinTypes.h"

// FALSE when the system's sockets can't be used at all. Tests can force the
// failure.
BOOL AfxSocketInit();
void SetSocketInitFailureForTesting(bool fail);
