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

# The programs run under umockdev's preload library: on the build machine through
# umockdev-wrapper, on a cross target under qemu, which preloads the target's own copy.
if(CMAKE_CROSSCOMPILING)
  if(NOT EXISTS "${PB_UMOCKDEV_PRELOAD}")
    message(FATAL_ERROR "No umockdev preload library for this target: run tools/setup-cross.sh")
  endif()
  set(PB_TESTBED_RUNNER ${CMAKE_CROSSCOMPILING_EMULATOR} -E LD_PRELOAD=${PB_UMOCKDEV_PRELOAD} CACHE INTERNAL "")
else()
  find_program(PB_UMOCKDEV_WRAPPER umockdev-wrapper REQUIRED)
  set(PB_TESTBED_RUNNER /bin/sh ${CMAKE_CURRENT_LIST_DIR}/run-in-testbed.sh CACHE INTERNAL "")
endif()

function(pb_add_testbed_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} test_support GTest::gtest GTest::gtest_main)
  # gtest_discover_tests runs the program through this "emulator" for listing and for
  # every case.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${PB_TESTBED_RUNNER}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 LABELS unit)
endfunction()
