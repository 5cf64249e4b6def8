#!/usr/bin/env bash
# Installs what the Linux i386, armhf and arm64 builds and their emulated unit tests need:
# the cross compilers, qemu-user and each target's own development packages (Debian
# multiarch), beside the native ones. Idempotent: when all is present it only checks.
#
# g++-multilib must never be installed: it conflicts with the cross compilers and removes them.
source "$(dirname "$0")/lib/say-what-failed.sh"

architectures=(i386 armhf arm64)
compilers=(g++-i686-linux-gnu g++-arm-linux-gnueabihf g++-aarch64-linux-gnu)
target_libraries=(libusb-1.0-0-dev libfribidi-dev libgtest-dev libgmock-dev libstdc++6
  libumockdev0 libglib2.0-dev)

# umockdev's development files and preload library come in packages that cannot sit beside
# the native ones (libumockdev-dev, umockdev). Each target gets its own copy of the two
# pieces the emulated tests need under this folder: a pkg-config file that links the
# target's libumockdev.so.0 with the native (architecture-free) header, and the preload
# library that qemu hands to the test program.
extras_root=/opt/printerbridge-cross

declare -A multiarch=([i386]=i386-linux-gnu [armhf]=arm-linux-gnueabihf [arm64]=aarch64-linux-gnu)

umockdev_extras_present() {
  local dir=$extras_root/${multiarch[$1]}
  [ -f "$dir/lib/libumockdev-preload.so.0" ] && [ -f "$dir/pkgconfig/umockdev-1.0.pc" ]
}

install_umockdev_extras() {
  local arch=$1 triplet=${multiarch[$1]} version dir work
  version=$(dpkg-query -W -f='${Version}' "libumockdev0:$arch")
  dir=$extras_root/$triplet
  work=$(mktemp -d)
  chown _apt "$work" 2>/dev/null || true  # lets apt download without its sandbox warning
  (cd "$work" && apt-get download -qq "umockdev:$arch=$version" && dpkg-deb -x umockdev_*.deb root)
  mkdir -p "$dir/lib" "$dir/pkgconfig"
  cp -L "$work/root/usr/lib/$triplet/libumockdev-preload.so.0" "$dir/lib/"
  rm -rf "$work"
  ln -sf "/usr/lib/$triplet/libumockdev.so.0" "$dir/lib/libumockdev.so"
  cat >"$dir/pkgconfig/umockdev-1.0.pc" <<EOF
includedir=/usr/include
libdir=$dir/lib

Name: umockdev
Description: Mock hardware devices for creating unit tests ($arch)
Version: ${version%%-*}
Requires: glib-2.0, gobject-2.0
Libs: -L\${libdir} -lumockdev
Cflags: -I\${includedir}/umockdev-1.0
EOF
}

packages=(qemu-user "${compilers[@]}")
for arch in "${architectures[@]}"; do
  for lib in "${target_libraries[@]}"; do
    packages+=("$lib:$arch")
  done
done

# dpkg-query exits non-zero when any package it is asked about is unknown (not installed
# yet, or of an architecture not added yet): its answer for the others still stands.
declare -A installed=()
while IFS='=' read -r name state; do
  if [[ "$state" == ii* ]]; then installed[$name]=1; fi
done < <(dpkg-query -W -f='${binary:Package}=${db:Status-Abbrev}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
missing_extras=()
for arch in "${architectures[@]}"; do
  umockdev_extras_present "$arch" || missing_extras+=("$arch")
done
((${#missing[@]} + ${#missing_extras[@]})) || exit 0

if [ "$(id -u)" != 0 ]; then
  echo "setup-cross: missing: ${missing[*]} ${missing_extras[*]/%/ umockdev} (run as root to install them)" >&2
  exit 1
fi

# dpkg takes one architecture per call.
known=" $(dpkg --print-foreign-architectures | tr '\n' ' ') "
for arch in "${architectures[@]}"; do
  [[ "$known" == *" $arch "* ]] || dpkg --add-architecture "$arch"
done
export DEBIAN_FRONTEND=noninteractive
apt-get update -o DPkg::Lock::Timeout=600 -qq

if ((${#missing[@]})); then
  echo "setup-cross: installing ${missing[*]}"
  apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}" >/dev/null
fi

for arch in "${missing_extras[@]}"; do
  echo "setup-cross: unpacking umockdev's preload library for $arch"
  install_umockdev_extras "$arch"
done
