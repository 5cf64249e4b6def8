#!/bin/sh
# Runs a test program under umockdev's preload library, so that its testbed's /dev and /sys
# replace the machine's. An AddressSanitizer build then no longer comes first in the
# library list, which the sanitizer must be told to accept.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
export ASAN_OPTIONS
exec umockdev-wrapper "$@"
