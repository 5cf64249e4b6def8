# Linux AArch64: unsigned char and wchar_t. Debian's aarch64-linux-gnu cross compilers, the
# target's own multiarch libusb-1.0, FriBidi and GoogleTest, and qemu-aarch64 to run the unit
# tests.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(PB_CROSS_TRIPLET aarch64-linux-gnu)
set(PB_CROSS_MULTIARCH aarch64-linux-gnu)
set(PB_CROSS_EMULATOR qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/LinuxCross.cmake)
