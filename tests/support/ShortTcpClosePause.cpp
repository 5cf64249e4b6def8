// The TCP close pause of the test programs, and of the JVM tests' printer library, that
// close ports for other reasons than the pause: the linker takes this definition instead of
// the shipped 2 seconds, so their many closes stay short. The shipped pause is proved where
// the shipped library itself is loaded (SharedLibraryTest, the JVM's WriteToDeviceTest).

#include "ports/TcpClosePause.h"

unsigned TcpClosePause::Milliseconds() { return PB_SHORT_TCP_CLOSE_PAUSE_MS; }
