#pragma once
// The DLL's file version, for its version resource. The log banner shows the last three
// parts as "1.35".
#define PRINTERBRIDGE_FILE_VERSION 0, 1, 3, 5
#define PRINTERBRIDGE_FILE_VERSION_TEXT "0.1.3.5"
