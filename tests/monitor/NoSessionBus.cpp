// Links into the dialog tests' process: cut off from the session bus before
// any look-up, no Secret Service answers, so passwords stay in the process
// and never reach the desktop's keyring.
#include <stdlib.h>

namespace {

const bool kNoSessionBus = [] {
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kelmar-test-bus", 1);
    return true;
}();

}  // namespace
