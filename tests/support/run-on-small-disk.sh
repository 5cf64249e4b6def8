#!/usr/bin/env bash
# CTest's launcher for the tests of a full disk:
#   run-on-small-disk.sh <program> [arguments...]
#
# As root, the program runs in a mount namespace of its own, where PB_SMALL_DISK names the
# folder of a file system of 16 KiB (a tmpfs) that the tests may fill: the machine's own
# disks never fill, and the file system goes when the program ends. Without the right to
# make one, the program runs as it is, without PB_SMALL_DISK, and the tests that need it
# skip.
set -euo pipefail

if [ -z "${PB_SMALL_DISK:-}" ] && [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; then
  disk=$(mktemp -d /tmp/printerbridge-small-disk.XXXXXX)
  trap 'rmdir "$disk"' EXIT
  # unshare makes the new namespace's mounts private: the tmpfs is seen by nothing else.
  status=0
  PB_SMALL_DISK=$disk unshare -m bash -c 'mount -t tmpfs -o size=16k pb-small-disk "$PB_SMALL_DISK" && exec "$@"' \
    bash "$@" || status=$?
  exit "$status"
fi
exec "$@"
