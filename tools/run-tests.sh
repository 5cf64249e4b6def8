#!/usr/bin/env bash
# Checks the sources' format, builds the libraries and runs every test: the unit tests and the JVM tests on the
# reference build, then the unit tests again on an AddressSanitizer + UBSan build, the
# concurrency suite on a ThreadSanitizer build, the Windows DLLs with their tests under wine,
# the fuzz targets for a short while, then the i386, armhf and arm64 builds with their unit
# tests under qemu.
# Exits non-zero when anything fails.
source "$(dirname "$0")/lib/say-what-failed.sh"
cd "$(dirname "$0")/.."

bash tools/setup.sh

# A USB test that crashed leaves its umockdev testbed folder behind. Only folders older
# than half an hour go: a test run beside this one on the same machine keeps its own.
find "${TMPDIR:-/tmp}" -maxdepth 1 -type d -name 'umockdev.*' -mmin +30 -exec rm -rf {} + 2>/dev/null || true

jobs=$(nproc)
failed=()

echo "== source format"
bash tools/format.sh --check || failed+=("source format")

# Each step checks its own status: a function called as "run_suite ... || status=1" runs
# with errexit off, so a failed build must not fall through to ctest on stale binaries.
run_suite() {
  local name=$1 dir=$2; shift 2
  echo "== $name: configure and build"
  cmake -S . -B "$dir" -G Ninja "$@" >"$dir.configure.log" 2>&1 \
    || { cat "$dir.configure.log"; echo "== $name: configure FAILED"; return 1; }
  cmake --build "$dir" -j "$jobs" "${BUILD_ARGS[@]}" || { echo "== $name: build FAILED"; return 1; }
  echo "== $name: tests"
  (cd "$dir" && ctest -j "$jobs" --output-on-failure --timeout 300 "${CTEST_ARGS[@]}") \
    || { echo "== $name: tests FAILED"; return 1; }
}

mkdir -p build
BUILD_ARGS=()
CTEST_ARGS=()
run_suite "reference build" build/main || failed+=("reference build")

CTEST_ARGS=(-L unit)
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite "sanitizer build" build/asan -DPB_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug || failed+=("sanitizer build")

# The concurrency suite alone: any data race ThreadSanitizer sees fails it. The
# suppressions cover only the emulators' own libraries (see the file).
BUILD_ARGS=(--target port_storm_tests)
CTEST_ARGS=(-R '^PortStormTest[.]')
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/support/tsan.supp" \
  run_suite "thread sanitizer build" build/tsan -DPB_SANITIZE_THREAD=ON -DCMAKE_BUILD_TYPE=Debug \
  || failed+=("thread sanitizer build")

# The Windows DLLs, cross-built with mingw-w64: exports checked, the x86-64 one tested
# under wine.
bash tools/run-windows-tests.sh || failed+=("windows")

# Every parser of outside input under libFuzzer for a short, bounded time.
bash tools/run-fuzz.sh 20 || failed+=("fuzzing")

echo "== cross builds"
bash tools/run-cross-tests.sh || failed+=("cross builds")

if ((${#failed[@]} == 0)); then
  echo "== all test suites passed"
else
  printf -v list '%s, ' "${failed[@]}"
  echo "== test suites FAILED: ${list%, }"
  exit 1
fi
