#!/usr/bin/env bash
# Builds the printer library and runs the demo: prints a short receipt through the
# library to a printer emulator on 127.0.0.1, or to a network printer with
#   bash tools/demo.sh --host 192.0.2.10 --port 9100
# and shows what the printer received and answered. The library's log goes to
# build/demo-log (or the folder given with --log).
#
#   bash tools/demo.sh --discover [search time in ms]
# instead searches for network printers through the discovery library, inside a private
# network namespace made for it (needs root), where emulated printers answer; nothing
# leaves the machine.
source "$(dirname "$0")/lib/say-what-failed.sh"
cd "$(dirname "$0")/.."

bash tools/setup.sh
mkdir -p build
cmake -S . -B build/main -G Ninja >build/demo.configure.log 2>&1 || { cat build/demo.configure.log; exit 1; }

if [ "${1:-}" = "--discover" ]; then
  shift
  cmake --build build/main --target portscout portscout_network_rig >/dev/null
  classes=build/demo-discovery-classes
  rm -rf "$classes"
  javac -d "$classes" tools/demo/DiscoveryDemo.java tests/java/src/com/kv/test/PrivateNetwork.java \
    java-api/com/kv/config/{nat,RetData,ETHDevice,USBDevice,VirtualCOMDevice,COMPort}.java
  exec build/main/tests/portscout/portscout_network_rig printers -- \
    java -Dportscout.library="$PWD/build/main/portscout/libportscoutlinux64.so" \
    -cp "$PWD/$classes" DiscoveryDemo "$@"
fi
cmake --build build/main --target printerbridge >/dev/null

classes=build/demo-classes
rm -rf "$classes"
javac -d "$classes" tools/demo/PrinterDemo.java tools/demo/TextOnReceipt.java \
  java-api/com/kv/services/nat/nativef.java \
  tests/java/src/com/kv/test/PrinterEmulator.java
exec java -Dprinterbridge.library="$PWD/build/main/printerbridge/libprinterbridge64.so" \
  -cp "$classes" PrinterDemo "$@"
