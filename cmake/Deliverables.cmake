# Names of the shipped libraries per processor, and the link options that keep their
# export tables down to the JNI entry points.

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(PB_ARCH_SUFFIX_PRINTER "64")
  set(PB_ARCH_SUFFIX_SCOUT "linux64")
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|x86)$")
  set(PB_ARCH_SUFFIX_PRINTER "")
  set(PB_ARCH_SUFFIX_SCOUT "linux")
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(PB_ARCH_SUFFIX_PRINTER "ARM64")
  set(PB_ARCH_SUFFIX_SCOUT "linuxARM64")
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
  set(PB_ARCH_SUFFIX_PRINTER "ARM32")
  set(PB_ARCH_SUFFIX_SCOUT "linuxARM32")
else()
  message(FATAL_ERROR "No deliverable name for processor ${CMAKE_SYSTEM_PROCESSOR}")
endif()

# pb_jni_library(<target> <output name>): a JNI shared library that exports only Java_*
# symbols and the names listed in its version script.
function(pb_jni_library target output_name version_script)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${output_name}
    LINK_DEPENDS ${version_script})
  target_link_options(${target} PRIVATE
    -Wl,--version-script=${version_script}
    -Wl,--no-undefined
    -Wl,-z,defs)
endfunction()
