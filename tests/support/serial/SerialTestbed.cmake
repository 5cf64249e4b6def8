# Emulated serial ports for tests (SerialTestbed, PrinterEnd) and
# pb_add_testbed_test(<name> SOURCES ... LIBRARIES ...), which makes a GoogleTest program
# whose cases are registered with CTest one by one and run under umockdev's preload library.
# Include this file from every test folder that needs them.
include_guard(GLOBAL)

pkg_check_modules(UMOCKDEV REQUIRED IMPORTED_TARGET GLOBAL umockdev-1.0)

add_library(serial_testbed STATIC
  ${CMAKE_CURRENT_LIST_DIR}/PrinterEnd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SerialTestbed.cpp)
target_include_directories(serial_testbed PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(serial_testbed PUBLIC PkgConfig::UMOCKDEV Threads::Threads)

function(pb_add_testbed_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  pb_add_unit_test(${name} SOURCES ${ARG_SOURCES} LIBRARIES ${ARG_LIBRARIES} LAUNCHER ${PB_UMOCKDEV_LAUNCHER})
endfunction()
