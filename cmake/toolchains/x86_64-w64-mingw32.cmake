# Windows x86-64 (printerbridge64.dll). CTest runs the test programs under wine64.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(PB_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MingwCross.cmake)

# Debian keeps wine64 out of PATH; /usr/bin/wine would also try wine32 for 32-bit programs.
find_program(PB_WINE64 wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PB_WINE64})
