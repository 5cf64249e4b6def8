#pragma once
// What the Windows log set-up native needs of the logger beyond the shared interface.

// True from each set-up until the first line has been written to the log file, whether or
// not the folder could be prepared. While it is false, Java's further set-ups are ignored
// until the library is loaded again.
bool IsLogPreparePending();
