# Linux i386: 32-bit long. Debian's i686-linux-gnu cross compilers, the target's own
# multiarch libusb-1.0, FriBidi and GoogleTest, and qemu-i386 to run the unit tests.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(PB_CROSS_TRIPLET i686-linux-gnu)
set(PB_CROSS_MULTIARCH i386-linux-gnu)
set(PB_CROSS_EMULATOR qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/LinuxCross.cmake)
