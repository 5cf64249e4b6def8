#!/usr/bin/env bash
# CTest's launcher for the Windows test programs:
#   run-under-wine.sh [--linux-printers <program>] <wine64> <program.exe> [arguments...]
#
# Each run gets a wine prefix of its own under /tmp and ends its wineserver, so runs never
# share state and may go in parallel. A new prefix costs about 14 seconds to make, so one is
# made per wine version and machine and each run gets a copy: files hard-linked (no test may
# change a file that comes with the prefix), the registry, drive links and profile copied.
# The run is headless and quiet (no display, WINEDEBUG=-all).
#
# As root the run happens in a network namespace of its own, whose loopback is all the
# program can reach, plus an address where nothing answers: PB_SILENT_HOST names it. With
# --linux-printers, the given Linux program plays the printers beside it in that namespace, and
# PB_LINUX_PRINTERS holds the TCP port on 127.0.0.1 where it takes its commands.
set -euo pipefail

printers=""
if [ "${1:-}" = "--linux-printers" ]; then
  printers=$2
  shift 2
fi
wine64=$1
shift
wineserver=$(dirname "$wine64")/wineserver

# The private network: the script runs itself again inside it. Without the right to make
# one, the run goes on in the machine's network, and the tests that need it skip.
silent_network=198.51.100.1/24
silent_host=198.51.100.2
if [ -z "${PB_WINE_NETNS:-}" ] && [ "$(id -u)" = 0 ] && unshare -n true 2>/dev/null; then
  exec unshare -n env PB_WINE_NETNS=1 bash "$0" ${printers:+--linux-printers "$printers"} "$wine64" "$@"
fi
if [ -n "${PB_WINE_NETNS:-}" ]; then
  ip link set lo up
  # A link with an address of ours, whose far end holds no address: nothing answers there.
  # The silent host has a link address that nobody owns, so no neighbour lookup fails and no
  # "unreachable" message comes back either: nothing at all arrives from it.
  ip link add pbwine0 type veth peer name pbwine1
  ip addr add "$silent_network" dev pbwine0
  ip link set pbwine0 up
  ip link set pbwine1 up
  ip neigh add "$silent_host" lladdr 02:00:00:00:00:02 dev pbwine0 nud permanent
  export PB_SILENT_HOST=$silent_host
fi

unset DISPLAY WAYLAND_DISPLAY
export WINEDEBUG=-all
# No menu entries or desktop files for the prefix; no Mono or Gecko to look for.
export WINEDLLOVERRIDES="winemenubuilder.exe,mscoree,mshtml=d"

template=/tmp/printerbridge-wine-$(id -u)-$("$wine64" --version | sed 's/[^A-Za-z0-9.]\+/-/g; s/-$//')
make_template() {
  local building
  building=$(mktemp -d "$template.XXXXXX")
  WINEPREFIX=$building "$wine64" wineboot -i >/dev/null 2>&1
  WINEPREFIX=$building "$wineserver" -w
  mv "$building" "$template"
}
if [ ! -f "$template/system.reg" ]; then
  exec 9>"$template.lock"
  flock 9
  [ -f "$template/system.reg" ] || make_template
  exec 9>&-
fi

prefix=$(mktemp -d /tmp/printerbridge-wine.XXXXXX)
printers_pid=""
cleanup() {
  WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
  [ -z "$printers_pid" ] || kill "$printers_pid" 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

cp -al "$template/drive_c" "$prefix/"
cp -a "$template"/*.reg "$template/.update-timestamp" "$template/dosdevices" "$prefix/"
# The profile is a file the tests write to (their serial ports' "ports" entries), and wine
# rewrites it in place: each run gets a copy of its own.
cp --remove-destination "$template/drive_c/windows/win.ini" "$prefix/drive_c/windows/win.ini"
export WINEPREFIX=$prefix

if [ -n "$printers" ]; then
  "$printers" >"$prefix/printers.port" &
  printers_pid=$!
  for _ in $(seq 100); do
    [ -s "$prefix/printers.port" ] && break
    sleep 0.05
  done
  PB_LINUX_PRINTERS=$(head -n1 "$prefix/printers.port")
  export PB_LINUX_PRINTERS
fi

status=0
"$wine64" "$@" || status=$?
exit "$status"
