#!/usr/bin/env bash
# CTest's launcher for the tests of a full disk:
#   run-on-small-disk.sh [--size <size>] <program> [arguments...]
#
# As root, the program runs in a mount namespace of its own, where PB_SMALL_DISK names the
# folder of a small file system (a tmpfs; 16k unless --size gives another size in mount's
# terms, e.g. 256k) that the tests may fill: the machine's own disks never fill, and the
# file system goes when the program ends. Without the right to make one, the program runs
# as it is, without PB_SMALL_DISK, and the tests that need it skip.
set -euo pipefail

size=16k
if [ "${1:-}" = --size ]; then
  size=$2
  shift 2
fi

if [ -z "${PB_SMALL_DISK:-}" ] && [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; then
  disk=$(mktemp -d /tmp/printerbridge-small-disk.XXXXXX)
  trap 'rmdir "$disk"' EXIT
  # unshare makes the new namespace's mounts private: the tmpfs is seen by nothing else.
  status=0
  PB_SMALL_DISK=$disk unshare -m bash -c \
    'mount -t tmpfs -o "size=$1" pb-small-disk "$PB_SMALL_DISK" && shift && exec "$@"' bash "$size" "$@" || status=$?
  exit "$status"
fi
exec "$@"
