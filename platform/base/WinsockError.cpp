/*
 * Records the last socket error per thread, so each thread's WSAGetLastError sees only its own
 * failures, and turns errno values into Winsock numbers on the way in.
 */
#include "platform/base/WinsockError.h"

#include <cerrno>

namespace {

thread_local int g_lastError = 0;

// Some errno values share one Winsock number: EACCES with EPERM, EMFILE with ENFILE, ECONNRESET
// with EPIPE, ENOBUFS with ENOMEM.
int WinsockErrorFromErrno(int err) {
    switch (err) {
        case EINTR:
            return WSAEINTR;
        case EBADF:
            return WSAEBADF;
        case EACCES:
        case EPERM:
            return WSAEACCES;  // raw sockets without CAP_NET_RAW
        case EFAULT:
            return WSAEFAULT;
        case EINVAL:
            return WSAEINVAL;
        case EMFILE:
        case ENFILE:
            return WSAEMFILE;
        // On Linux EWOULDBLOCK has the same value as EAGAIN, so this one case also takes EAGAIN; a
        // second case label for it would not compile.
        case EWOULDBLOCK:
            return WSAEWOULDBLOCK;
        case EINPROGRESS:
            return WSAEINPROGRESS;
        case ENOTSOCK:
            return WSAENOTSOCK;
        case EMSGSIZE:
            return WSAEMSGSIZE;
        case EPROTONOSUPPORT:
            return WSAEPROTONOSUPPORT;
        case ESOCKTNOSUPPORT:
            return WSAESOCKTNOSUPPORT;
        case EAFNOSUPPORT:
            return WSAEAFNOSUPPORT;
        case EADDRINUSE:
            return WSAEADDRINUSE;
        case EADDRNOTAVAIL:
            return WSAEADDRNOTAVAIL;
        case ENETDOWN:
            return WSAENETDOWN;
        case ENETUNREACH:
            return WSAENETUNREACH;
        case ECONNABORTED:
            return WSAECONNABORTED;
        case ECONNRESET:
        case EPIPE:
            return WSAECONNRESET;  // a send to a peer that reset
        case ENOBUFS:
        case ENOMEM:
            return WSAENOBUFS;
        case ENOTCONN:
            return WSAENOTCONN;
        case ETIMEDOUT:
            return WSAETIMEDOUT;
        case ECONNREFUSED:
            return WSAECONNREFUSED;
        case EHOSTDOWN:
            return WSAEHOSTDOWN;
        case EHOSTUNREACH:
            return WSAEHOSTUNREACH;
        default:
            // An errno with no counterpart stays recognisable, since the offset keeps its number:
            // errno 2 is recorded as 10002.
            return 10000 + err;
    }
}

}  // namespace

int WSAGetLastError() {
    return g_lastError;
}

void WSASetLastError(int error) {
    g_lastError = error;
}

void WSASetLastErrorFromErrno(int err) {
    g_lastError = WinsockErrorFromErrno(err);
}
