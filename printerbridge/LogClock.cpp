/*
 * Turns gettimeofday's moment into local calendar fields to the millisecond for log lines.
 * localtime_r keeps this usable from several threads.
 */
#include "LogClock.h"

#include "SystemContract.h"

#include <ctime>

LogLine::LogTime ToLogTime(const struct timeval& tv)
{
    tm lt{};
    const time_t seconds = tv.tv_sec;
    localtime_r(&seconds, &lt);
    return LogLine::LogTime{lt.tm_year + 1900,
                            lt.tm_mon + 1,
                            lt.tm_mday,
                            lt.tm_hour,
                            lt.tm_min,
                            lt.tm_sec,
                            static_cast<int>(tv.tv_usec / 1000)};
}

LogLine::LogTime LogLine::Now()
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return ToLogTime(tv);
}
