# Shared part of the Windows toolchain files, which set PB_MINGW_TRIPLET (compiler prefix).
# Debian's mingw-w64 compilers in their posix thread model: the default win32 model of GCC 12
# has no std::mutex or std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${PB_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PB_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${PB_MINGW_TRIPLET}-windres)

# Everything links statically (libgcc, libstdc++, winpthread), so neither the DLL nor the
# test programs need MinGW's runtime DLLs beside them.
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# GNU FriBidi for the target, built from Debian's source by tools/setup-windows.sh; without
# this pkg-config would hand out the host's Linux FriBidi.
set(PB_WINDOWS_EXTRAS /opt/printerbridge-windows/${PB_MINGW_TRIPLET})
set(ENV{PKG_CONFIG_LIBDIR} ${PB_WINDOWS_EXTRAS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_FIND_ROOT_PATH /usr/${PB_MINGW_TRIPLET} ${PB_WINDOWS_EXTRAS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
