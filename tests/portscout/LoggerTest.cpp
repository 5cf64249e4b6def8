#include "ScanLog.h"
#include "log/CLog.h"

#include <gtest/gtest.h>
