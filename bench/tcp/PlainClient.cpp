/*
 * Opens a blocking TCP socket to the loopback address and writes a buffer through it in sends of
 * at most SEND_SIZE bytes, retrying interrupted sends.
 */
#include "PlainClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace PlainClient
{
int Connect(int iPort)
{
    const int iSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(iPort));
    // A failed socket call skips connect, and a failed connect closes the socket, so each failure
    // returns -1 without leaking a descriptor.
    if (iSocket >= 0 && connect(iSocket, reinterpret_cast<struct sockaddr*>(&address), sizeof address) == 0)
        return iSocket;
    if (iSocket >= 0)
        close(iSocket);
    return -1;
}

bool SendAll(int iSocket, const unsigned char* pBytes, size_t dwLength)
{
    for (size_t dwSent = 0; dwSent < dwLength;) {
        // MSG_NOSIGNAL makes a closed peer an EPIPE error rather than a SIGPIPE; a 2500-byte job
        // goes out as 1000, 1000 and 500.
        const ssize_t r = send(iSocket, pBytes + dwSent, std::min(SEND_SIZE, dwLength - dwSent), MSG_NOSIGNAL);
        if (r < 0 && errno != EINTR)
            return false;
        if (r > 0)
            dwSent += static_cast<size_t>(r);
    }
    return true;
}
}  // namespace PlainClient
