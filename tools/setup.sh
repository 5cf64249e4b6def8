#!/usr/bin/env bash
# Installs everything the build, the tests and the benchmarks need on a Debian 12 machine.
# Idempotent: when every package is already present it only checks and returns.
source "$(dirname "$0")/lib/say-what-failed.sh"

packages=(
  build-essential cmake ninja-build pkgconf git
  libusb-1.0-0-dev libfribidi-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  openjdk-17-jdk-headless junit5
  umockdev libumockdev-dev gir1.2-umockdev-1.0
  iproute2 socat procps
  python3
  clang-14 libclang-rt-14-dev clang-format-14
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  if [ "$(id -u)" != 0 ]; then
    echo "setup: missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -o DPkg::Lock::Timeout=600 -qq
  apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}" >/dev/null
fi
