#!/usr/bin/env bash
# Installs what the Windows DLLs and their tests under wine need on a Debian 12 machine:
# the mingw-w64 cross compilers (posix thread model: the default win32 one has no
# std::mutex in GCC 12), wine64 for the x86-64 tests, and GNU FriBidi built as a static
# library for both Windows targets from Debian's own source package, so that the DLLs
# reorder text exactly as the Linux libraries do. Google Benchmark is built the same way
# for x86-64, whose benchmarks run under wine64 (Debian ships it for Linux only).
# Idempotent: when all is present it only checks and returns.
#
# wine32 must never be installed: it also breaks 64-bit wine, and nothing 32-bit runs here.
source "$(dirname "$0")/lib/say-what-failed.sh"

# dpkg-dev: apt-get source unpacks with dpkg-source; iproute2: the wine tests' private network.
packages=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 dpkg-dev iproute2)
triplets=(x86_64-w64-mingw32 i686-w64-mingw32)

# Each target's FriBidi: include/fribidi/, lib/libfribidi.a and a pkg-config file whose
# flags define FRIBIDI_STATIC (without it the headers would ask for a DLL import). Google
# Benchmark likewise: include/benchmark/, lib/libbenchmark.a, benchmark.pc.
windows_root=/opt/printerbridge-windows
benchmark_triplets=(x86_64-w64-mingw32)

fribidi_present() {
  local dir=$windows_root/$1
  [ -f "$dir/lib/libfribidi.a" ] && [ -f "$dir/include/fribidi/fribidi.h" ] && [ -f "$dir/lib/pkgconfig/fribidi.pc" ]
}

benchmark_present() {
  local dir=$windows_root/$1
  [ -f "$dir/lib/libbenchmark.a" ] && [ -f "$dir/include/benchmark/benchmark.h" ] &&
    [ -f "$dir/lib/pkgconfig/benchmark.pc" ]
}

# The machine's own Debian entry for its release, turned into a deb-src entry: the same
# mirror, components and key, so that no host name is written into the project. Reads the
# deb822 files and the one-line lists alike.
source_entry() {
  local codename=$1 file
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk -v suite="$codename" '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " suite " ")) {
          print "Types: deb-src"; print "URIs: " uris; print "Suites: " suite
          print "Components: " components
          if (signed != "") print "Signed-By: " signed
          print ""
        }
        types = uris = suites = components = signed = ""
      }
      /^#/ { next }
      /^[ \t]*$/ { flush(); next }
      { field = $1; sub(/:$/, "", field); $1 = ""; sub(/^ +/, "") }
      field == "Types" { types = $0 } field == "URIs" { uris = $0 } field == "Suites" { suites = $0 }
      field == "Components" { components = $0 } field == "Signed-By" { signed = $0 }
      END { flush() }' "$file"
  done
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    # deb [options] uri suite components...: the field after the URI names the suite.
    awk -v suite="$codename" '$1 == "deb" { for (i = 2; i < NF && $i !~ /^[a-z+]+:/; i++) ;
      if ($(i + 1) == suite) { $1 = "deb-src"; print } }' "$file"
  done
}

# Fetches Debian's source of the packages named into the folder. The deb-src entry stays
# only as long as apt-get source needs it, so later updates of the machine do not fetch
# source indices.
fetch_sources() {
  local work=$1 codename entry list=/etc/apt/sources.list.d/printerbridge-sources
  shift
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  entry=$(source_entry "$codename")
  if [ -z "$entry" ]; then
    echo "setup-windows: no Debian entry for $codename in /etc/apt/sources.list*" >&2
    return 1
  fi
  if [[ "$entry" == Types:* ]]; then list=$list.sources; else list=$list.list; fi
  printf '%s\n' "$entry" >"$list"
  apt-get update -o DPkg::Lock::Timeout=600 -qq
  chown _apt "$work" 2>/dev/null || true  # lets apt download without its sandbox warning
  (cd "$work" && apt-get source -qq "$@" >/dev/null)
  rm -f "$list"
  apt-get update -o DPkg::Lock::Timeout=600 -qq
}

# fribidi-config.h as FriBidi's own build writes it from its template.
write_fribidi_config() {
  local template=$1 version=$2 major minor micro
  IFS=. read -r major minor micro <<<"$version"
  sed -e "s|@configure_input@|written by tools/setup-windows.sh|" \
    -e 's|@PACKAGE@|fribidi|' -e 's|@PACKAGE_NAME@|GNU FriBidi|' -e 's|@PACKAGE_BUGREPORT@||' \
    -e "s|@FRIBIDI_VERSION@|$version|" -e "s|@FRIBIDI_MAJOR_VERSION@|$major|" \
    -e "s|@FRIBIDI_MINOR_VERSION@|$minor|" -e "s|@FRIBIDI_MICRO_VERSION@|$micro|" \
    -e 's|@FRIBIDI_INTERFACE_VERSION@|0|' -e 's|@SIZEOF_INT@|4|' \
    -e 's|@FRIBIDI_MSVC_BUILD_PLACEHOLDER@|#undef FRIBIDI_BUILT_WITH_MSVC|' "$template"
}

# install_static_library <triplet> <name> <objects folder> <version> <title> <description>
#   <libs> <cflags>: the objects as lib/lib<name>.a in the target's folder, with an empty
# include/<name>/ for the caller's headers and a pkg-config file <name>.pc (the flags may name
# ${includedir} and ${libdir}).
install_static_library() {
  local triplet=$1 name=$2 objects=$3 version=$4 title=$5 description=$6 libs=$7 cflags=$8
  local dir=$windows_root/$1
  rm -rf "$dir/include/$name" "$dir/lib/lib$name.a" "$dir/lib/pkgconfig/$name.pc"
  mkdir -p "$dir/lib/pkgconfig" "$dir/include/$name"
  "$triplet-ar" rcs "$dir/lib/lib$name.a" "$objects"/*.o
  cat >"$dir/lib/pkgconfig/$name.pc" <<EOF
prefix=$dir
includedir=\${prefix}/include
libdir=\${prefix}/lib

Name: $title
Description: $description ($triplet, static, from Debian's source)
Version: $version
Libs: -L\${libdir} $libs
Cflags: $cflags
EOF
}

# Compiles FriBidi's library sources with the target's compiler and the Unicode tables the
# source ships, the ones Debian's own (autotools) build of the Linux library uses, into
# $windows_root/<triplet>/.
build_fribidi() {
  local triplet=$1 source_dir=$2 dir=$windows_root/$1 build version c
  build=$(mktemp -d)
  version=$(cd "$source_dir" && dpkg-parsechangelog -S Version)
  version=${version%%-*}
  printf '#define %s 1\n' HAVE_STDLIB_H HAVE_STRING_H HAVE_MEMORY_H HAVE_STRINGS_H STDC_HEADERS \
    HAVE_MEMMOVE HAVE_MEMSET HAVE_STRDUP HAVE_STRINGIZE >"$build/config.h"
  write_fribidi_config "$source_dir/lib/fribidi-config.h.in" "$version" >"$build/fribidi-config.h"
  # -Wno-attributes: FriBidi marks its internal functions hidden, which PE objects ignore.
  for c in "$source_dir"/lib/*.c; do
    "$triplet-gcc-posix" -c -O2 -Wno-attributes -DHAVE_CONFIG_H -DFRIBIDI_STATIC -I"$build" \
      -I"$source_dir/lib" "$c" -o "$build/$(basename "${c%.c}").o"
  done
  install_static_library "$triplet" fribidi "$build" "$version" "GNU FriBidi" \
    "Unicode Bidirectional Algorithm Library" -lfribidi '-I${includedir}/fribidi -DFRIBIDI_STATIC'
  cp "$source_dir"/lib/fribidi*.h "$build/fribidi-config.h" "$dir/include/fribidi/"
  cp "$source_dir/COPYING" "$dir/COPYING"
  rm -rf "$build"
}

# Compiles Google Benchmark's library sources (all but its main) with the target's compiler
# into $windows_root/<triplet>/: the standard library's regex and steady clock, linked
# statically (BENCHMARK_STATIC_DEFINE), with the shell's path functions it uses on Windows.
build_benchmark() {
  local triplet=$1 source_dir=$2 dir=$windows_root/$1 build version c
  build=$(mktemp -d)
  version=$(cd "$source_dir" && dpkg-parsechangelog -S Version)
  version=${version%%-*}
  for c in "$source_dir"/src/*.cc; do
    [ "$(basename "$c")" = benchmark_main.cc ] && continue
    "$triplet-g++-posix" -c -O2 -DNDEBUG -std=c++17 -DHAVE_STD_REGEX -DHAVE_STEADY_CLOCK -DBENCHMARK_STATIC_DEFINE \
      -I"$source_dir/include" -I"$source_dir/src" "$c" -o "$build/$(basename "${c%.cc}").o"
  done
  install_static_library "$triplet" benchmark "$build" "$version" "Google Benchmark" \
    "Microbenchmark support library" "-lbenchmark -lshlwapi" '-I${includedir} -DBENCHMARK_STATIC_DEFINE'
  cp "$source_dir"/include/benchmark/*.h "$dir/include/benchmark/"
  cp "$source_dir/LICENSE" "$dir/benchmark-LICENSE"
  rm -rf "$build"
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
missing_fribidi=()
for t in "${triplets[@]}"; do
  fribidi_present "$t" || missing_fribidi+=("$t")
done
missing_benchmark=()
for t in "${benchmark_triplets[@]}"; do
  benchmark_present "$t" || missing_benchmark+=("$t")
done
((${#missing[@]} + ${#missing_fribidi[@]} + ${#missing_benchmark[@]})) || exit 0

if [ "$(id -u)" != 0 ]; then
  echo "setup-windows: missing: ${missing[*]} ${missing_fribidi[*]/%/ FriBidi}" \
    "${missing_benchmark[*]/%/ Google Benchmark} (run as root to install them)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive

if ((${#missing[@]})); then
  echo "setup-windows: installing ${missing[*]}"
  apt-get update -o DPkg::Lock::Timeout=600 -qq
  apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}" >/dev/null
fi

sources=()
((${#missing_fribidi[@]})) && sources+=(fribidi)
((${#missing_benchmark[@]})) && sources+=(benchmark)
if ((${#sources[@]})); then
  work=$(mktemp -d)
  fetch_sources "$work" "${sources[@]}"
  for t in "${missing_fribidi[@]}"; do
    echo "setup-windows: building FriBidi for $t from Debian's source"
    fribidi_source=("$work"/fribidi-*/)
    build_fribidi "$t" "${fribidi_source[0]%/}"
  done
  for t in "${missing_benchmark[@]}"; do
    echo "setup-windows: building Google Benchmark for $t from Debian's source"
    benchmark_source=("$work"/benchmark-*/)
    build_benchmark "$t" "${benchmark_source[0]%/}"
  done
  rm -rf "$work"
fi
