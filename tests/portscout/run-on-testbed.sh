#!/bin/sh
# Runs a test program under umockdev-wrapper. The wrapper puts umockdev's preload library
# first in the library list, ahead of a sanitizer runtime, which then must not insist on
# coming first.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" exec umockdev-wrapper "$@"
