#!/usr/bin/env bash
# Builds the benchmarks (optimised, in build/bench) and runs them all: the native Google
# Benchmark programs and the Java harness, in rounds, each round timing every path and its
# baseline anew; then prints the table of medians and ratios (bench/report.py).
#
#   bash tools/run-benchmarks.sh [--rounds N]   # N rounds, 3 by default: a few minutes
#   bash tools/run-benchmarks.sh --smoke        # every benchmark once, nothing measured (CI)
#
# The TCP benchmarks send to a sink of their own on 127.0.0.1; the network discovery runs
# only inside a private network namespace (needs root), with emulated printers. The Windows
# DLL's rows run under wine64 in the wine tests' private network (needs root too), beside a
# sink of their own.
source "$(dirname "$0")/lib/say-what-failed.sh"
cd "$(dirname "$0")/.."

rounds=3
smoke=0
while (($#)); do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --smoke) smoke=1; rounds=1; shift ;;
    *) echo "usage: $0 [--rounds N | --smoke]" >&2; exit 2 ;;
  esac
done

bash tools/setup.sh
if [ "$smoke" = 1 ]; then
  # The smoke run measures nothing: the test build (tools/run-tests.sh) serves, and CI has
  # built it already.
  build=$PWD/build/main
  configure=()
else
  build=$PWD/build/bench
  configure=(-DCMAKE_BUILD_TYPE=Release -DPB_BUILD_TESTS=ON)
fi
mkdir -p "$build"
cmake -S . -B "$build" -G Ninja "${configure[@]}" >"$build.configure.log" 2>&1 \
  || { cat "$build.configure.log"; exit 1; }
# The discovery benchmark borrows the discovery tests' network rig.
cmake --build "$build" -j "$(nproc)" --target benchmarks portscout_network_rig >"$build.build.log" 2>&1 \
  || { cat "$build.build.log"; exit 1; }

# The Windows DLL's benchmark is built in the Windows test tree (tools/run-windows-tests.sh),
# with Google Benchmark for mingw from tools/setup-windows.sh.
bash tools/setup-windows.sh
windows_build=$PWD/build/windows-x86_64
if [ ! -f "$windows_build/CMakeCache.txt" ]; then
  cmake -S . -B "$windows_build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake \
    -DPB_BUILD_TESTS=ON >"$windows_build.configure.log" 2>&1 || { cat "$windows_build.configure.log"; exit 1; }
fi
cmake --build "$windows_build" -j "$(nproc)" --target bench_windows_log >"$windows_build.build.log" 2>&1 \
  || { cat "$windows_build.build.log"; exit 1; }
wine64=$(sed -n 's/^PB_WINE64:FILEPATH=//p' "$windows_build/CMakeCache.txt")

bin=$build/bench
results=$build/bench-results
rm -rf "$results"
mkdir -p "$results"

"$bin/bench_tcp_sink" >"$results/sink-port" &
sink_pid=$!
trap 'kill "$sink_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  [ -s "$results/sink-port" ] && break
  sleep 0.1
done
sink_port=$(cat "$results/sink-port")

gb_flags=()
jni_flags=()
# A write under wine takes a tenth of a second and more: each row runs for 2 s.
windows_flags=(--benchmark_min_time=2)
if [ "$smoke" = 1 ]; then
  gb_flags=(--benchmark_min_time=0.001)
  jni_flags=(--smoke)
  windows_flags=("${gb_flags[@]}")
fi
# A heap touched in advance, as in a service that has run for a while: otherwise the first
# pass through fresh heap pages is timed as the natives' cost.
jvm=(java -XX:+AlwaysPreTouch -Xms256m -Xmx256m -XX:CompileCommand=quiet
  -XX:CompileCommand=dontinline,com/kv/bench/JniBench.javaCharAvailable
  -Dprinterbridge.library="$build/printerbridge/libprinterbridge64.so"
  -Dbench.baseline.library="$bin/libbench_baseline.so"
  -cp "$bin/jni-bench.jar")

for round in $(seq "$rounds"); do
  echo "== round $round of $rounds" >&2
  for program in bench_text bench_logger; do
    echo "   $program" >&2
    "$bin/$program" "${gb_flags[@]}" --benchmark_format=json \
      --benchmark_out="$results/round$round-$program.json" >"$results/round$round-$program.log" 2>&1 \
      || { cat "$results/round$round-$program.log"; exit 1; }
  done
  echo "   Java harness" >&2
  "${jvm[@]}" com.kv.bench.JniBench --out "$results/round$round-jni.json" --sink-port "$sink_port" \
    "${jni_flags[@]}" 2>"$results/round$round-jni.log" || { cat "$results/round$round-jni.log"; exit 1; }
  # The USB write goes to an emulated printer: the JVM runs under umockdev's preload
  # library beside bench_usb_printer, whose testbed plays the printer.
  echo "   USB write (emulated printer)" >&2
  /bin/sh tests/support/run-under-umockdev.sh "$bin/bench_usb_printer" -- "${jvm[@]}" com.kv.bench.UsbBench \
    --out "$results/round$round-usb.json" "${jni_flags[@]}" 2>"$results/round$round-usb.log" || { cat "$results/round$round-usb.log"; exit 1; }
  # The network search broadcasts: it runs only inside the rig's private network namespace,
  # with emulated printers; where no namespace can be made (not root) the rig exits 77.
  echo "   network discovery (private network namespace)" >&2
  status=0
  "$build/tests/portscout/portscout_network_rig" printers -- java \
    -Dportscout.library="$build/portscout/libportscoutlinux64.so" -cp "$bin/jni-bench.jar" \
    com.kv.bench.DiscoveryBench --out "$results/round$round-discovery.json" "${jni_flags[@]}" \
    2>"$results/round$round-discovery.log" || status=$?
  if [ "$status" = 77 ]; then
    echo "   network discovery skipped: $(grep SKIPPED "$results/round$round-discovery.log")" >&2
  elif [ "$status" != 0 ]; then
    cat "$results/round$round-discovery.log"
    exit 1
  fi
  # The Windows DLL writes to a sink of its own on the Linux side of the wine launcher's
  # private network; without root the TCP port cannot connect there and the program exits 77.
  echo "   Windows DLL (wine)" >&2
  status=0
  bash tests/support/windows/run-under-wine.sh --linux-printers "$bin/bench_tcp_sink" "$wine64" \
    "$windows_build/bench/bench_windows_log.exe" "${windows_flags[@]}" \
    --benchmark_out_format=json --benchmark_out="Z:$results/round$round-windows.json" \
    >"$results/round$round-windows.log" 2>&1 || status=$?
  if [ "$status" = 77 ]; then
    echo "   Windows DLL skipped: $(grep SKIPPED "$results/round$round-windows.log")" >&2
  elif [ "$status" != 0 ]; then
    cat "$results/round$round-windows.log"
    exit 1
  fi
done

report_flags=()
[ "$smoke" = 1 ] && report_flags=(--smoke)
/usr/bin/python3 bench/report.py "${report_flags[@]}" "$results"
