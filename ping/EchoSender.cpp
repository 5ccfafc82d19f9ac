/*
 * Stamps each request with the current counters, then advances them. The first request carries
 * identifier 1 and sequence 1, and a counter of 65537 goes out as 1, its low word.
 */
#include "ping/EchoSender.h"

#include "platform/base/Clock.h"

int CEchoSender::SendEcho(ISocketLayer& layer, SOCKET s, const SocketAddress& destination) {
    const WORD identifier = LOWORD(m_nIdentifier++);
    const WORD sequence = LOWORD(m_nSequence++);
    if (destination.IsIPv6()) {
        BuildEchoRequest6(m_request, identifier, sequence, GetTickCount());
    } else {
        BuildEchoRequest(m_request, identifier, sequence, GetTickCount());
    }
    return layer.SendTo(s, m_request.bytes, destination);
}
