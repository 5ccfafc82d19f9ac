// One sender of echo requests: its own request buffer and its identifier and
// sequence counters, kept for the life of its owner. The monitor window and
// the address dialog each own one, so neither advances the other's counters.
#pragma once

#include "ping/EchoPacket.h"
#include "platform/net/SocketLayer.h"

class CEchoSender {
public:
    // Builds the next request, ICMP or ICMPv6 by the destination's family
    // (both counters advance by one, whatever the send does), and sends it. Returns the bytes sent
    // or SOCKET_ERROR with the layer's error recorded.
    int SendEcho(ISocketLayer& layer, SOCKET s, const SocketAddress& destination);

    // The request last built: its identifier and sequence fields are what a
    // reply must echo.
    const EchoPacket& Request() const { return m_request; }

    // The counters as 32-bit values; the fields show their low 16 bits.
    DWORD IdentifierCounter() const { return m_nIdentifier; }
    DWORD SequenceCounter() const { return m_nSequence; }

private:
    EchoPacket m_request;
    DWORD m_nIdentifier = 1;
    DWORD m_nSequence = 1;
};
