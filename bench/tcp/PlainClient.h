#pragma once
// The baseline of the TCP write benchmarks: what a plain C++ client pays to send a print
// job to the loopback sink in 1000-byte sends, as the library's TCP transport sends, with
// nothing around it (no logging, no JNI, no port table).

#include <cstddef>

namespace PlainClient
{
constexpr size_t SEND_SIZE = 1000;  // the TCP transport's largest send

// A blocking IPv4 socket connected to 127.0.0.1:iPort, or -1.
int Connect(int iPort);

// Sends all bytes in sends of at most SEND_SIZE; a short send moves on by what was sent.
// False, with errno set, when a send fails.
bool SendAll(int iSocket, const unsigned char* pBytes, size_t dwLength);
}  // namespace PlainClient
