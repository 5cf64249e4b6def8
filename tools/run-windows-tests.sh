#!/usr/bin/env bash
# Builds the Windows DLLs, printerbridge64.dll (x86-64) and printerbridge.dll (x86), with
# their test programs; checks what each DLL exports and imports; then runs the x86-64 tests
# under wine64 through CTest. Nothing 32-bit runs here: the x86 DLL and its test programs are
# built and the DLL's export names checked.
#
# The exports are checked against the Java class the natives belong to and against the Linux
# library (build/main, made first when missing): the same natives, on x86 each under its
# standard-call decorated name, which a 32-bit JVM looks up first. Exits non-zero when
# anything fails.
source "$(dirname "$0")/lib/say-what-failed.sh"
cd "$(dirname "$0")/.."

bash tools/setup-windows.sh

jobs=$(nproc)
java_class=java-api/com/kv/services/nat/nativef.java
jni_prefix=Java_com_kv_services_nat_nativef_

# A crashed run leaves its wine prefix behind. Only those older than half an hour go: a run
# beside this one on the same machine keeps its own.
find /tmp -maxdepth 1 -type d -name 'printerbridge-wine.*' -mmin +30 -exec rm -rf {} + 2>/dev/null || true

# The Linux library whose natives the DLLs are held against.
if [ ! -f build/main/deliverables.txt ]; then
  echo "== Linux reference library (build/main)"
  bash tools/setup.sh
  mkdir -p build
  cmake -S . -B build/main -G Ninja >build/main.configure.log 2>&1 || { cat build/main.configure.log; exit 1; }
  cmake --build build/main -j "$jobs" --target printerbridge
fi
linux_library=$(awk '$1 == "printerbridge" { print $2 }' build/main/deliverables.txt)

# "<name> <stack bytes>" for each native the Java class declares: the JNIEnv and the class
# take 4 bytes each on x86, every parameter 4, long and double 8.
java_natives() {
  tr '\n' ' ' <"$java_class" | grep -oE 'native [A-Za-z0-9_.]+(\[\])? +[A-Za-z0-9_]+\([^)]*\)' |
    sed -E 's/^native [^ ]+ +//' |
    while IFS='(' read -r name params; do
      local bytes=8 param
      params=${params%)}
      IFS=',' read -ra list <<<"$params"
      for param in "${list[@]}"; do
        read -r type _ <<<"$param"
        case "$type" in
          long | double) bytes=$((bytes + 8)) ;;
          *) bytes=$((bytes + 4)) ;;
        esac
      done
      echo "$name $bytes"
    done | sort
}

pe_exports() { "$1-objdump" -p "$2" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[ *[0-9]*\] //p' | sort; }

# check_dll <triplet> <dll>: PE kind, imports of nothing but Windows' own DLLs, and exports.
check_dll() {
  local triplet=$1 dll=$2 ok=0 magic expected actual
  declare -A expected_magic=([x86_64-w64-mingw32]="020b" [i686-w64-mingw32]="010b")
  magic=$("$triplet-objdump" -p "$dll" | sed -n 's/^Magic\s*\([0-9a-f]*\).*/\1/p')
  if [ "$magic" != "${expected_magic[$triplet]}" ]; then
    echo "FAIL $dll: optional header magic $magic, expected ${expected_magic[$triplet]}"
    ok=1
  fi
  # MinGW's runtime DLLs are named lib*.dll; everything must be linked in statically.
  if "$triplet-objdump" -p "$dll" | grep -i 'DLL Name: lib'; then
    echo "FAIL $dll: needs MinGW runtime DLLs"
    ok=1
  fi

  local name bytes
  expected=$(java_natives | while read -r name bytes; do
    if [ "$triplet" = i686-w64-mingw32 ]; then echo "_$jni_prefix$name@$bytes"; else echo "$jni_prefix$name"; fi
  done | sort)
  actual=$(pe_exports "$triplet" "$dll")
  if [ "$actual" != "$expected" ]; then
    echo "FAIL $dll: exports differ from the natives expected (< exported, > expected):"
    diff <(echo "$actual") <(echo "$expected") | grep '^[<>]' || true
    ok=1
  fi
  [ "$ok" = 0 ] && echo "ok   $(basename "$dll"): $(grep -c . <<<"$actual") natives, $(echo "$actual" | head -n1)"
  return "$ok"
}

# The Java class and the Linux library must name the same natives, which the DLLs were held
# against above.
check_native_set() {
  local ok=0 linux java
  linux=$(readelf --dyn-syms -W "$linux_library" | awk '$5 == "GLOBAL" && $7 != "UND" { print $8 }' |
    sed -n "s/^$jni_prefix\([A-Za-z0-9_]*\).*/\1/p" | sort -u)
  java=$(java_natives | cut -d' ' -f1)
  if [ "$linux" != "$java" ]; then
    echo "FAIL the Linux library's natives differ from $java_class (< Linux, > Java):"
    diff <(echo "$linux") <(echo "$java") | grep '^[<>]' || true
    ok=1
  fi
  [ "$ok" = 0 ] && echo "ok   the Linux library and $java_class name the same $(grep -c . <<<"$linux") natives"
  return "$ok"
}

status=0
mkdir -p build
for triplet in x86_64-w64-mingw32 i686-w64-mingw32; do
  dir=build/windows-${triplet%%-*}
  echo "== Windows ${triplet%%-*}: configure and build"
  if ! cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="cmake/toolchains/$triplet.cmake" -DPB_BUILD_TESTS=ON \
      >"$dir.configure.log" 2>&1; then
    cat "$dir.configure.log"
    status=1
    continue
  fi
  cmake --build "$dir" -j "$jobs" || { status=1; continue; }
  echo "== Windows ${triplet%%-*}: imports and exports"
  check_dll "$triplet" "$(awk '$1 == "printerbridge" { print $2 }' "$dir/deliverables.txt")" || status=1
done
check_native_set || status=1

echo "== Windows x86_64: tests under wine"
(cd build/windows-x86_64 && ctest -j "$jobs" --output-on-failure --timeout 300 --no-tests=error) || status=1
exit "$status"
