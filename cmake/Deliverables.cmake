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
  set_property(GLOBAL APPEND PROPERTY PB_JNI_LIBRARIES ${target})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${output_name}
    LINK_DEPENDS ${version_script})
  target_link_options(${target} PRIVATE
    -Wl,--version-script=${version_script}
    -Wl,--no-undefined
    -Wl,-z,defs)
endfunction()

# Writes <build>/deliverables.txt, one "<target> <file>" line per JNI library made so far,
# so that tools/run-cross-tests.sh can compare each cross-built library with its x86-64
# twin. Called after the libraries' folders and before tests/, whose test-only JNI
# libraries ship nowhere.
function(pb_write_deliverables_list)
  get_property(targets GLOBAL PROPERTY PB_JNI_LIBRARIES)
  set(content "")
  foreach(target IN LISTS targets)
    string(APPEND content "${target} $<TARGET_FILE:${target}>\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/deliverables.txt CONTENT "${content}")
endfunction()

# pb_windows_jni_dll(<target> <output name> <object library>): the Windows DLL of the JNI
# natives. Like the Linux version script, its export table holds the Java_* symbols and
# nothing else: a .def file written from the object library's symbols at build time. On x86
# each native is exported under its standard-call decorated name (_Java_..._Name@N), the
# name a 32-bit JVM looks up first; x86-64 has no decoration.
function(pb_windows_jni_dll target output_name objects)
  set_property(GLOBAL APPEND PROPERTY PB_JNI_LIBRARIES ${target})
  set(def ${CMAKE_CURRENT_BINARY_DIR}/${output_name}.def)
  set(script ${PROJECT_SOURCE_DIR}/cmake/WriteJniDef.cmake)
  add_custom_command(OUTPUT ${def}
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DOUTPUT=${def} -DLIBRARY=${output_name}.dll
            "-DOBJECTS=$<JOIN:$<TARGET_OBJECTS:${objects}>,|>" -P ${script}
    DEPENDS ${objects} $<TARGET_OBJECTS:${objects}> ${script}
    COMMENT "Writing the export table of ${output_name}.dll"
    VERBATIM)
  target_sources(${target} PRIVATE ${def})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${output_name})
endfunction()
