#!/bin/sh
# Runs a test program with umockdev's preload library in front of it, so that the testbed
# the program creates redirects /sys and /dev. AddressSanitizer wants its runtime first in
# the library list; the preload library does not interfere with it, so that check is off.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
export ASAN_OPTIONS
exec umockdev-wrapper "$@"
