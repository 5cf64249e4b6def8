#pragma once
// The line settings a serial printer port runs with: one of eight baud rates for both
// directions, 8 data bits, no parity, one stop bit, raw bytes both ways (no echo, no line
// editing, no output processing, no signal characters), and reads that never block in the
// driver (VMIN 0, VTIME 0), with RTS/CTS, XON/XOFF or no flow control.

#include <termios.h>

namespace SerialLineSettings
{
enum FlowControl
{
    FLOW_NONE = 0,
    FLOW_RTS_CTS = 1,
    FLOW_XON_XOFF = 2,
};

// The speed constant of a supported baud rate (1200 to 115200); false for any other.
bool SpeedForBaudrate(int iBaudrate, speed_t* pSpeed);

bool IsFlowControl(int iFlowControl);

// The full settings for a supported speed and flow control; every member not named above
// is zero.
struct termios Build(speed_t speed, int iFlowControl);
}  // namespace SerialLineSettings
