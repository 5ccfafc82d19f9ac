// A connected pair of local stream sockets through which a fuzz target feeds
// or drains a CSocket. The POSIX calls stay in SocketPair.cpp: a target that
// includes Socket.h must not see <sys/socket.h>.
#pragma once

// Fills ends with a connected pair; aborts when none can be made. With
// sendBufferBytes above 0, ends[0] gets a send buffer of that size.
void MakeSocketPair(int ends[2], int sendBufferBytes = 0);
