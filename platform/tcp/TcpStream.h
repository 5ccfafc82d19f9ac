// The POSIX calls under CSocket, kept apart so that no file that includes
// Socket.h sees the POSIX socket headers (Socket.h names SOCK_STREAM itself).
// Every call records its failure in Winsock numbers; every wait goes through
// WaitForSocket and ends at its deadline with WSAETIMEDOUT.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/Deadline.h"
#include "platform/base/WinTypes.h"

// A non-blocking socket of the type, bound to the local port and dotted local
// address (0 and none: any); INVALID_SOCKET on failure.
SOCKET OpenTcpStream(UINT localPort, int socketType, const char* localAddress);

// Connects to a network-order IPv4 address and port, waiting for the
// handshake at most until the deadline.
bool ConnectTcpStream(SOCKET s, std::uint32_t address, UINT port, const Deadline& deadline);

// Sends all count bytes; each stretch without progress may last
// progressLimitMs, the whole send no later than the deadline. Returns count or
// SOCKET_ERROR. Never raises SIGPIPE.
int SendOnTcpStream(SOCKET s, const char* bytes, int count, int flags, int progressLimitMs,
                    const Deadline& deadline);

// What has arrived, at most count bytes; 0 when the peer closed; SOCKET_ERROR
// on an error or when nothing arrives before the deadline.
int ReceiveOnTcpStream(SOCKET s, void* buffer, int count, int flags, const Deadline& deadline);

void CloseTcpStream(SOCKET s);

// Waits until s can be written (forWrite) or read, at most until the
// deadline; false with the error recorded (WSAETIMEDOUT once it passed).
bool WaitOnTcpStream(SOCKET s, bool forWrite, const Deadline& deadline);

// One send or receive that never waits (for a layer above, such as TLS): the
// bytes moved, 0 from a receive when the peer closed, or -1 with wouldBlock
// set when the call would block, else with the error recorded. Never raises
// SIGPIPE.
long TrySendOnTcpStream(SOCKET s, const char* bytes, std::size_t count, bool& wouldBlock);
long TryReceiveOnTcpStream(SOCKET s, char* buffer, std::size_t count, bool& wouldBlock);
