#!/usr/bin/env bash
# Builds the printer library and runs the demo: prints a short receipt through the
# library to a printer emulator on 127.0.0.1, or to a network printer with
#   bash tools/demo.sh --host 192.0.2.10 --port 9100
# and shows what the printer received and answered. The library's log goes to
# build/demo-log (or the folder given with --log).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
mkdir -p build
cmake -S . -B build/main -G Ninja >build/demo.configure.log 2>&1 || { cat build/demo.configure.log; exit 1; }
cmake --build build/main --target printerbridge >/dev/null

classes=build/demo-classes
rm -rf "$classes"
javac -d "$classes" tools/demo/PrinterDemo.java tools/demo/TextOnReceipt.java \
  tests/java/src/com/kv/services/nat/nativef.java \
  tests/java/src/com/kv/test/PrinterEmulator.java
exec java -Dprinterbridge.library="$PWD/build/main/printerbridge/libprinterbridge64.so" \
  -cp "$classes" PrinterDemo "$@"
