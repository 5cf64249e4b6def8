#!/usr/bin/env bash
# Installs what the Linux i386, armhf and arm64 builds and their emulated unit tests need:
# the cross compilers, qemu-user and each target's own development packages (Debian
# multiarch), beside the native ones. Idempotent: when all is present it only checks.
#
# g++-multilib must never be installed: it conflicts with the cross compilers and removes them.
set -euo pipefail

architectures=(i386 armhf arm64)
compilers=(g++-i686-linux-gnu g++-arm-linux-gnueabihf g++-aarch64-linux-gnu)
target_libraries=(libusb-1.0-0-dev libfribidi-dev libgtest-dev libgmock-dev libstdc++6)

packages=(qemu-user "${compilers[@]}")
for arch in "${architectures[@]}"; do
  for lib in "${target_libraries[@]}"; do
    packages+=("$lib:$arch")
  done
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]})) || exit 0

if [ "$(id -u)" != 0 ]; then
  echo "setup-cross: missing packages: ${missing[*]} (run as root to install them)" >&2
  exit 1
fi

# dpkg takes one architecture per call.
known=" $(dpkg --print-foreign-architectures | tr '\n' ' ') "
for arch in "${architectures[@]}"; do
  [[ "$known" == *" $arch "* ]] || dpkg --add-architecture "$arch"
done

echo "setup-cross: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -o DPkg::Lock::Timeout=600 -qq
apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}" >/dev/null
