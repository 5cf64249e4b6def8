# The libraries need only jni.h and jni_md.h: the virtual machine hands every native its
# function table, so nothing links against libjvm (which would also be the host's one
# when cross compiling).
if(NOT JNI_INCLUDE_DIRS)
  set(_jdk_candidates "$ENV{JAVA_HOME}" /usr/lib/jvm/java-17-openjdk-amd64 /usr/lib/jvm/default-java)
  file(GLOB _jdk_globbed /usr/lib/jvm/java-*-openjdk-*)
  list(APPEND _jdk_candidates ${_jdk_globbed})
  foreach(_jdk IN LISTS _jdk_candidates)
    if(_jdk AND EXISTS "${_jdk}/include/jni.h")
      set(PB_JDK_HOME "${_jdk}" CACHE PATH "JDK whose jni.h the libraries compile against")
      break()
    endif()
  endforeach()
  if(NOT PB_JDK_HOME)
    message(FATAL_ERROR "No JDK with include/jni.h found; set JAVA_HOME")
  endif()
  # The JDK here has only Linux's jni_md.h; Windows builds take their own beside jni.h.
  if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    set(JNI_INCLUDE_DIRS "${PB_JDK_HOME}/include" "${PROJECT_SOURCE_DIR}/printerbridge/windows/jni")
  else()
    set(JNI_INCLUDE_DIRS "${PB_JDK_HOME}/include" "${PB_JDK_HOME}/include/linux")
  endif()
endif()

# The natives' declarations as javac -h writes them from the Java classes that declare
# them. The natives include these headers, so that one whose C signature drifts from its
# Java declaration does not compile.
find_program(PB_JAVAC javac HINTS "${PB_JDK_HOME}/bin" "$ENV{JAVA_HOME}/bin" REQUIRED)
set(PB_JAVA_DECLARATIONS ${PROJECT_SOURCE_DIR}/java-api)
# All of them, for the Java programs that call the natives: the JVM tests, the demo, the
# benchmarks.
file(GLOB_RECURSE PB_JAVA_DECLARATION_SOURCES CONFIGURE_DEPENDS ${PB_JAVA_DECLARATIONS}/*.java)
set(PB_JNI_HEADER_DIR ${PROJECT_BINARY_DIR}/jni_headers)
set(_pb_native_classes
  ${PB_JAVA_DECLARATIONS}/com/kv/services/nat/nativef.java
  ${PB_JAVA_DECLARATIONS}/com/kv/config/nat.java)
add_custom_command(
  OUTPUT ${PB_JNI_HEADER_DIR}/com_kv_services_nat_nativef.h ${PB_JNI_HEADER_DIR}/com_kv_config_nat.h
  COMMAND ${PB_JAVAC} -h ${PB_JNI_HEADER_DIR} -d ${PROJECT_BINARY_DIR}/jni_headers_classes
          -sourcepath ${PB_JAVA_DECLARATIONS} -implicit:none ${_pb_native_classes}
  DEPENDS ${_pb_native_classes}
  COMMENT "Generating the JNI headers of nativef and nat"
  VERBATIM)
add_custom_target(jni_headers DEPENDS
  ${PB_JNI_HEADER_DIR}/com_kv_services_nat_nativef.h ${PB_JNI_HEADER_DIR}/com_kv_config_nat.h)
