#!/usr/bin/env bash
# Formats the project's own C++ sources with clang-format and the style in .clang-format.
#   bash tools/format.sh            rewrite the files in place
#   bash tools/format.sh --check    list the files that would change; exit 1 if any
# The generated font tables (printerbridge/text/Font*x24Glyphs.cpp, NarrowFontIndex.h) are
# left out: tools/fontgen writes them, and its --check compares them byte for byte.
# Needs clang-format 14 (Debian package clang-format-14, which tools/setup.sh installs):
# another version formats some constructs differently.
source "$(dirname "$0")/lib/say-what-failed.sh"
cd "$(dirname "$0")/.."

mode=${1:-}
case "$mode" in
  ""|--check) ;;
  *) echo "usage: bash tools/format.sh [--check]" >&2; exit 2 ;;
esac
command -v clang-format-14 >/dev/null || { echo "format: clang-format-14 is not installed (bash tools/setup.sh)" >&2; exit 2; }

mapfile -t files < <(git ls-files -- '*.cpp' '*.h' \
  | grep -v -e '^printerbridge/text/Font[0-9]*x24Glyphs\.cpp$' -e '^printerbridge/text/NarrowFontIndex\.h$')

if [ "$mode" = --check ]; then
  differ=0
  for f in "${files[@]}"; do
    if ! clang-format-14 --style=file "$f" | cmp -s - "$f"; then
      echo "format: $f differs from .clang-format"
      differ=1
    fi
  done
  ((differ == 0)) || echo "format: run bash tools/format.sh to rewrite the files above" >&2
  exit "$differ"
fi
clang-format-14 --style=file -i "${files[@]}"
