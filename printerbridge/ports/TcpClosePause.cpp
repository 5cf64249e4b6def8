// The shipped TCP close pause (see TcpClosePause.h for how tests bring their own).

#include "TcpClosePause.h"

unsigned TcpClosePause::Milliseconds() { return 2000; }
