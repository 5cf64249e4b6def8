#!/usr/bin/env bash
# Builds the JNI libraries and the unit tests for Linux i386, armhf and arm64, checks each
# library against its x86-64 twin in build/main (tools/run-tests.sh builds it first): right
# machine, no libjvm, exactly the same exported symbols; then runs the unit tests under
# qemu-user through CTest. Targets may be named on the command line (default: all three).
# Exits non-zero when anything fails.
source "$(dirname "$0")/lib/say-what-failed.sh"
cd "$(dirname "$0")/.."

bash tools/setup-cross.sh

jobs=$(nproc)
reference=build/main
targets=("$@")
((${#targets[@]})) || targets=(i686 armhf aarch64)

# What readelf -h must say for each target: class, machine and, for armhf, the float ABI.
declare -A expected_class=([i686]=ELF32 [armhf]=ELF32 [aarch64]=ELF64)
declare -A expected_machine=([i686]="Intel 80386" [armhf]="ARM" [aarch64]="AArch64")
declare -A expected_flags=([i686]="" [armhf]="hard-float ABI" [aarch64]="")

# Defined dynamic symbols a library exports, one per line, sorted.
exported_symbols() {
  readelf --dyn-syms -W "$1" | awk '$5 ~ /^(GLOBAL|WEAK)$/ && $7 != "UND" { sub(/@.*/, "", $8); print $8 }' | sort -u
}

header_field() { readelf -h "$1" | sed -n "s/^ *$2: *//p"; }

# check_library <target> <library> <twin>
check_library() {
  local target=$1 lib=$2 twin=$3 ok=0
  local class machine flags
  class=$(header_field "$lib" Class)
  machine=$(header_field "$lib" Machine)
  flags=$(header_field "$lib" Flags)
  if [ "$class" != "${expected_class[$target]}" ] || [ "$machine" != "${expected_machine[$target]}" ]; then
    echo "FAIL $lib: $class $machine, expected ${expected_class[$target]} ${expected_machine[$target]}"
    ok=1
  fi
  if [[ "$flags" != *"${expected_flags[$target]}"* ]]; then
    echo "FAIL $lib: flags '$flags' lack '${expected_flags[$target]}'"
    ok=1
  fi
  if readelf -d "$lib" | grep -q 'NEEDED.*libjvm'; then
    echo "FAIL $lib: links libjvm"
    ok=1
  fi
  local ours theirs
  ours=$(exported_symbols "$lib")
  theirs=$(exported_symbols "$twin")
  if ! grep -q '^Java_' <<<"$theirs"; then
    echo "FAIL $twin: exports no JNI symbol"
    ok=1
  elif [ "$ours" != "$theirs" ]; then
    echo "FAIL $lib: exports differ from $twin (< only here, > only in the twin):"
    diff <(echo "$ours") <(echo "$theirs") | grep '^[<>]' || true
    ok=1
  fi
  [ "$ok" = 0 ] && echo "ok   $(basename "$lib"): $class $machine, $(grep -c '^Java_' <<<"$ours") JNI symbols as $(basename "$twin")"
  return "$ok"
}

# check_deliverables <target>: every library of the target against its twin, and the same set.
check_deliverables() {
  local target=$1 dir=build/$1 ok=0
  if [ ! -f "$reference/deliverables.txt" ]; then
    echo "FAIL no x86-64 reference in $reference: run tools/run-tests.sh first"
    return 1
  fi
  if ! diff <(cut -d' ' -f1 "$reference/deliverables.txt" | sort) <(cut -d' ' -f1 "$dir/deliverables.txt" | sort) >/dev/null; then
    echo "FAIL $target builds other libraries than x86-64: $(cut -d' ' -f1 "$dir/deliverables.txt" | xargs)"
    ok=1
  fi
  local name lib twin
  while read -r name lib; do
    twin=$(awk -v n="$name" '$1 == n { print $2 }' "$reference/deliverables.txt")
    if [ ! -f "$lib" ] || [ -z "$twin" ] || [ ! -f "$twin" ]; then
      echo "FAIL $name: library or x86-64 twin missing ($lib, ${twin:-none})"
      ok=1
      continue
    fi
    check_library "$target" "$lib" "$twin" || ok=1
  done <"$dir/deliverables.txt"
  return "$ok"
}

status=0
mkdir -p build
for target in "${targets[@]}"; do
  [ -n "${expected_machine[$target]:-}" ] || { echo "unknown target $target"; exit 2; }
  dir=build/$target
  echo "== cross $target: configure and build"
  if ! cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="cmake/toolchains/$target-linux-gnu.cmake" \
      >"$dir.configure.log" 2>&1; then
    cat "$dir.configure.log"
    status=1
    continue
  fi
  cmake --build "$dir" -j "$jobs" || { status=1; continue; }

  echo "== cross $target: machine and exports"
  check_deliverables "$target" || status=1

  echo "== cross $target: unit tests under qemu"
  (cd "$dir" && ctest -j "$jobs" --output-on-failure --timeout 120 --no-tests=error) || status=1
done
exit "$status"
