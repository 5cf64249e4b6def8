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
