#pragma once
// The Linux clock of both libraries' log lines.

#include "LogLine.h"

#include <sys/time.h>

// The wall-clock moment in local time (the process's time zone), to the millisecond.
LogLine::LogTime ToLogTime(const struct timeval& tv);
