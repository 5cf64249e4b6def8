// The library's entry on Linux (Windows: windows/printerbridge.cpp, the DLL's entry point).
// The loader's constructor empties the port table before Java can call any native. The
// JVM's own load hook, JNI_OnLoad, would run only when a JVM loads the library; the
// constructor runs whoever loads it (the tests' programs too) and keeps the library free
// of a JNI load hook. The destructor deliberately does nothing: ports still open at unload
// stay open until the process ends.

#include "LoadHooks.h"
#include "PortTable.h"

extern "C" __attribute__((constructor, visibility("default"))) void printerbridge_load() { PortTable::Clear(); }

extern "C" __attribute__((destructor, visibility("default"))) void printerbridge_unload() {}
