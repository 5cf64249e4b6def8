# Linux ARM32 hard-float (32-bit long, unsigned char): Debian's arm-linux-gnueabihf cross compilers, the target's own multiarch
# libusb-1.0, FriBidi and GoogleTest, and qemu-arm to run the unit tests.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(PB_CROSS_TRIPLET arm-linux-gnueabihf)
set(PB_CROSS_MULTIARCH arm-linux-gnueabihf)
set(PB_CROSS_EMULATOR qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/LinuxCross.cmake)
