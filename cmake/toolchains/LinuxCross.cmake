# Shared part of the Linux cross toolchain files, which set PB_CROSS_TRIPLET (compiler
# prefix), PB_CROSS_MULTIARCH (Debian's library folder name) and PB_CROSS_EMULATOR.

set(CMAKE_C_COMPILER ${PB_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${PB_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${PB_CROSS_MULTIARCH})

# Without this pkg-config hands out the host's libusb and FriBidi, and the link fails late.
# tools/setup-cross.sh puts the target's umockdev pieces into their own folder, since
# Debian's packages of them cannot be installed beside the native ones.
set(PB_CROSS_EXTRAS /opt/printerbridge-cross/${PB_CROSS_MULTIARCH})
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${PB_CROSS_MULTIARCH}/pkgconfig:/usr/share/pkgconfig:${PB_CROSS_EXTRAS}/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
# Tests that emulate devices with umockdev run with this library preloaded in the target.
set(PB_UMOCKDEV_PRELOAD ${PB_CROSS_EXTRAS}/lib/libumockdev-preload.so.0)

# CTest and GoogleTest's discovery run the test programs through qemu-user. The kernel here
# runs no i386 binaries either, so i386 goes through qemu too. No -L: the target's
# multiarch ld.so and libc are where the programs expect them, and mixing the cross
# toolchain's own sysroot with them crashes at the first thread.
find_program(PB_CROSS_EMULATOR_PATH ${PB_CROSS_EMULATOR} NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PB_CROSS_EMULATOR_PATH})

# Headers and libraries come from the target's multiarch folders under /, programs from the host.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
