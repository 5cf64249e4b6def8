#pragma once
// Network printer discovery: a UDP query broadcast from local port 15001 to port 15000 of
// 255.255.255.255 and of every eligible interface (see QueryTargets.h), answered by each
// printer with a datagram that carries its name behind the tag "<ZR><STSMOA><NAME>".
//
// EnumEthDevices fills the caller's array of dwNumMaxDevices records from the first one
// on, in the order the first tagged answer of each address arrived, and returns the count.
// The query is repeated after every 10 ms of silence until the search time (milliseconds,
// monotonic clock) has passed; there is always one cycle, whose answers are taken for at
// least 10 ms. Each answer that adds a printer keeps the cycle listening 10 ms longer;
// datagrams that add nothing do not, so a search ends at most 10 ms per printer listed
// after its time, however fast they come.
//
// Nothing is reported as a failure: a socket that cannot be made or bound to port 15001
// (for instance by a search running at the same time) gives 0 without sending anything;
// failed sends are ignored, a failed wait ends a cycle's listening like silence.
// Searches may run on any thread; two at once cannot both have the port.

#include "DeviceRecords.h"

#include <cstdint>

class PortEth
{
public:
    static uint32_t EnumEthDevices(uint32_t dwSearchTimeout, ETHDeviceStruct* pETHDevicesArray);

    // Waits until the socket has a datagram or sec seconds plus usec microseconds have
    // passed: 1 when readable, 0 after the time-out, -1 on error. Any descriptor number.
    static int SocketfromTimeOutUDP(int socket, uint32_t sec, uint32_t usec);

    // Adds a record for the answer in bBuffer (text up to its first NUL, never beyond
    // dwBufferSize bytes) from pstrIp, unless that address is listed already, the text lacks
    // the tag or the array is full. Returns true when a record was added.
    static bool ParseBuffer(ETHDeviceStruct* pETHDevicesArray, uint32_t* pdwCurrentEthDevsIndex, const char* pstrIp,
                            const uint8_t* bBuffer, uint32_t dwBufferSize);
};
