#include "platform/base/SocketInit.h"

#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

namespace {
bool g_forceFailure = false;
}

void SetSocketInitFailureForTesting(bool fail) {
    g_forceFailure = fail;
}

BOOL AfxSocketInit() {
    if (g_forceFailure) return FALSE;
    // A peer that goes away must give an error on send, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return FALSE;
    close(fd);
    return TRUE;
}
