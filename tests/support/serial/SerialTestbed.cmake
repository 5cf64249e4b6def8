# Emulated serial ports for tests (SerialTestbed, PrinterEnd) and
# pb_add_testbed_test(<name> SOURCES ... LIBRARIES ...), which makes a GoogleTest program
# whose cases are registered with CTest one by one and run under umockdev-wrapper.
# Include this file from every test folder that needs them.
include_guard(GLOBAL)

# umockdev's preload library works on the build machine only: cross builds leave these
# tests out.
if(CMAKE_CROSSCOMPILING)
  message(STATUS "Cross build: the umockdev testbed tests are left out")
  function(pb_add_testbed_test name)
  endfunction()
  return()
endif()

pkg_check_modules(UMOCKDEV REQUIRED IMPORTED_TARGET GLOBAL umockdev-1.0)
find_program(PB_UMOCKDEV_WRAPPER umockdev-wrapper REQUIRED)

add_library(serial_testbed STATIC
  ${CMAKE_CURRENT_LIST_DIR}/PrinterEnd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SerialTestbed.cpp)
target_include_directories(serial_testbed PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(serial_testbed PUBLIC PkgConfig::UMOCKDEV Threads::Threads)

set(PB_TESTBED_RUNNER ${CMAKE_CURRENT_LIST_DIR}/run-in-testbed.sh CACHE INTERNAL "")

function(pb_add_testbed_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} test_support GTest::gtest GTest::gtest_main)
  # gtest_discover_tests runs the program through this "emulator" for listing and for
  # every case.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "/bin/sh;${PB_TESTBED_RUNNER}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 LABELS unit)
endfunction()
