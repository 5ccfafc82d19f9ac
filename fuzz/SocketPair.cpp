/*
 * Makes a connected local stream socket pair, aborting on failure; a positive size sets ends[0]'s
 * send buffer.
 */
#include "fuzz/SocketPair.h"

#include <sys/socket.h>

#include <cstdlib>

void MakeSocketPair(int ends[2], int sendBufferBytes) {
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) std::abort();
    if (sendBufferBytes > 0) {
        setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &sendBufferBytes, sizeof sendBufferBytes);
    }
}
