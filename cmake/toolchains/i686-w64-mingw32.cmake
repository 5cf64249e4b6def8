# Windows x86 (printerbridge.dll). Nothing 32-bit runs here (wine32 would break wine64), so
# this build has no emulator: its DLL is built and its export names checked, not run.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(PB_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MingwCross.cmake)
