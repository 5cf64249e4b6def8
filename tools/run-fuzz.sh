#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for a bounded time, starting from its seed
# corpus in tests/fuzz/corpus/<target>.
#
#   bash tools/run-fuzz.sh [seconds per target]        (default 25)
#
# Besides what tools/setup.sh installs it needs the Debian packages clang-14 and
# libclang-rt-14-dev (libFuzzer and the sanitizer runtimes); it installs nothing itself and
# names what is missing.
#
# Inputs a run adds to a corpus stay in build/fuzz/corpus/<target>, not in the repository.
# An input that crashes a target or breaks one of its rules is kept as
# build/fuzz/crashes/<target>/crash-*; the other targets still run, and the script exits
# non-zero. Once the fault is mended, that input belongs in tests/fuzz/corpus/<target>,
# which every ordinary build replays as a unit test.
#
# Prints for each target the inputs executed, the seconds it ran and how it ended.
source "$(dirname "$0")/lib/say-what-failed.sh"
cd "$(dirname "$0")/.."

seconds=${1:-25}
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: tools/run-fuzz.sh [seconds per target]" >&2
  exit 2
fi

missing=()
for p in clang-14 libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "run-fuzz: missing Debian packages: ${missing[*]} (apt-get install ${missing[*]})" >&2
  exit 1
fi

build=build/fuzz
mkdir -p build
echo "== fuzz targets: configure and build (clang-14, libFuzzer, ASan, UBSan)"
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DPB_FUZZ=ON -DPB_SANITIZE=ON -DPB_BUILD_BENCHMARKS=OFF >"$build.configure.log" 2>&1 \
  || { cat "$build.configure.log"; echo "== fuzz targets: configure FAILED"; exit 1; }
cmake --build "$build" -j "$(nproc)" --target fuzz_targets >"$build.build.log" 2>&1 \
  || { tail -50 "$build.build.log"; echo "== fuzz targets: build FAILED"; exit 1; }

# A rule broken or a sanitizer report stops a target at once and keeps its input.
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

failed=()
rows=()
for program in "$build"/tests/fuzz/fuzz_*; do
  target=${program##*/fuzz_}
  corpus=$build/corpus/$target
  crashes=$build/crashes/$target
  log=$build/logs/$target.log
  mkdir -p "$corpus" "$crashes" "$(dirname "$log")"
  echo "== $target: $seconds s"
  status=0
  # The seeds are read, new inputs written to the first folder only. The outer time limit
  # only guards against a target that stops answering libFuzzer's own.
  timeout --kill-after=10 $((seconds + 120)) "$program" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$crashes/" \
    "$corpus" "tests/fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  if ((status == 0)); then
    ended="no crash, no rule broken"
  else
    artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -1)
    reason=$(grep -m1 -E 'rule broken|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error|deadly signal' "$log" || true)
    ended="FAILED (exit $status): ${reason:-see $log}${artifact:+, input kept as $artifact}"
    failed+=("$target")
    tail -40 "$log"
  fi
  rows+=("$(printf '%-20s %12s %6s  %s' "$target" "${runs:-?}" "${took:-?}" "$ended")")
done

echo "== fuzz summary ($seconds s per target; logs in $build/logs)"
printf '%-20s %12s %6s  %s\n' target executions s "ended in"
printf '%s\n' "${rows[@]}"
if ((${#failed[@]})); then
  printf -v list '%s, ' "${failed[@]}"
  echo "== fuzz targets FAILED: ${list%, }"
  exit 1
fi
echo "== all fuzz targets ran clean"
