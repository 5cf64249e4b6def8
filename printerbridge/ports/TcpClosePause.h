#pragma once
// How long every Close of the TCP port waits between shutting the socket down and closing
// it: the printer takes the last bytes before the socket goes away.
//
// TcpClosePause.cpp defines it, 2 seconds, in a library of its own that links after the
// transports. A test program that is not about the pause brings a shorter definition among
// its own objects, and the linker then never takes the shipped one: the shipped library
// always waits 2 seconds, and nothing at run time changes that.

namespace TcpClosePause
{
unsigned Milliseconds();
}  // namespace TcpClosePause
