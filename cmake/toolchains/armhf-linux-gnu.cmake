# Linux ARM32 hard-float: 32-bit long, unsigned char and wchar_t. Debian's arm-linux-gnueabihf
# cross compilers, the target's own multiarch libusb-1.0, FriBidi and GoogleTest, and qemu-arm
# to run the unit tests.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(PB_CROSS_TRIPLET arm-linux-gnueabihf)
set(PB_CROSS_MULTIARCH arm-linux-gnueabihf)
set(PB_CROSS_EMULATOR qemu-arm)
# GCC notes that it passes some 64-bit values differently since GCC 7.1; everything here is
# built by one compiler, so the note is noise.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
include(${CMAKE_CURRENT_LIST_DIR}/LinuxCross.cmake)
