/*
 * Looks up a baud rate's termios speed by a linear search of a fixed table, and builds the termios
 * settings for a port from a speed and a flow-control mode.
 */
#include "SerialLineSettings.h"

#include <cstring>

namespace SerialLineSettings
{
namespace
{
struct BaudEntry
{
    int iBaudrate;
    speed_t speed;
};

constexpr BaudEntry BAUD_TABLE[] = {
    {1200, B1200},   {2400, B2400},   {4800, B4800},   {9600, B9600},
    {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
};
}  // namespace

bool SpeedForBaudrate(int iBaudrate, speed_t* pSpeed)
{
    for (const BaudEntry& entry : BAUD_TABLE) {
        if (entry.iBaudrate == iBaudrate) {
            *pSpeed = entry.speed;
            return true;
        }
    }
    return false;
}

bool IsFlowControl(int iFlowControl)
{
    return iFlowControl == FLOW_NONE || iFlowControl == FLOW_RTS_CTS || iFlowControl == FLOW_XON_XOFF;
}

struct termios Build(speed_t speed, int iFlowControl)
{
    struct termios tio;
    memset(&tio, 0, sizeof tio);
    // CLOCAL ignores the modem lines and CREAD turns on the receiver. No PARENB or CSTOPB gives no
    // parity and one stop bit.
    tio.c_cflag = CS8 | CREAD | CLOCAL;
    if (iFlowControl == FLOW_RTS_CTS)
        tio.c_cflag |= CRTSCTS;
    if (iFlowControl == FLOW_XON_XOFF)
        tio.c_iflag = IXON | IXOFF | IXANY;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    return tio;
}
}  // namespace SerialLineSettings
