#!/usr/bin/env bash
# Runs README's commands the way a new user would: on a freshly bootstrapped minimal
# Debian 12 root that has nothing but the base system and this machine's Debian apt
# sources, from a clone of the committed project in root's home folder, as root in a
# chroot. Whatever the set-up scripts forget to install fails here, even when this
# machine happens to have it.
#
#   bash tools/check-fresh-machine.sh [--keep] [STEP...]
#
# Steps, in this order by default:
#   tests   bash tools/run-tests.sh
#   demo    bash tools/demo.sh, which must show the receipt arriving at the printer
#   bench   bash tools/run-benchmarks.sh --smoke
# --keep leaves the root (and its build folders) in place for a look inside.
#
# Needs root and about 10 GB in ${TMPDIR:-/tmp}. Only downloaded .deb files are shared
# with this machine (hard-linked into the root's apt cache before, new ones copied back
# after): the root installs every package itself.
source "$(dirname "$0")/lib/say-what-failed.sh"
cd "$(dirname "$0")/.."

keep=0
steps=()
for arg in "$@"; do
  case $arg in
    --keep) keep=1 ;;
    tests | demo | bench) steps+=("$arg") ;;
    *) echo "usage: $0 [--keep] [tests] [demo] [bench]" >&2; exit 2 ;;
  esac
done
((${#steps[@]})) || steps=(tests demo bench)

if [ "$(id -u)" != 0 ]; then
  echo "check-fresh-machine: needs root (bootstrap, chroot, mounts)" >&2
  exit 1
fi
sources=/etc/apt/sources.list.d/debian.sources
if [ ! -f "$sources" ]; then
  echo "check-fresh-machine: no $sources to take the Debian mirror from" >&2
  exit 1
fi
if ! command -v mmdebstrap >/dev/null; then
  echo "check-fresh-machine: installing mmdebstrap"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    -o DPkg::Lock::Timeout=600 mmdebstrap >/dev/null
fi

started=$SECONDS
elapsed() { printf '%dm%02ds' $(((SECONDS - $1) / 60)) $(((SECONDS - $1) % 60)); }

root=$(mktemp -d "${TMPDIR:-/tmp}/fresh-debian.XXXXXX")
project=/root/printerbridge
host_cache=/var/cache/apt/archives

mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -R "${mounted[$i]}" 2>/dev/null || umount -lR "${mounted[$i]}" 2>/dev/null || true
  done
  if [ "$keep" = 1 ]; then
    echo "== fresh root kept in $root"
  else
    rm -rf --one-file-system "$root"
  fi
}
trap cleanup EXIT
# A check stopped by hand still unmounts and removes its root.
trap 'exit 130' INT TERM

echo "== fresh root: bootstrapping minimal Debian 12 into $root"
mmdebstrap --quiet --variant=minbase bookworm "$root" "$sources"

# What every installed Debian has and a bootstrapped root lacks: name resolution for the
# loopback names and for the mirror.
printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"

if [ -d "$host_cache" ]; then
  find "$host_cache" -maxdepth 1 -name '*.deb' -exec cp -l -t "$root/var/cache/apt/archives/" {} + 2>/dev/null \
    || find "$host_cache" -maxdepth 1 -name '*.deb' -exec cp -t "$root/var/cache/apt/archives/" {} +
fi

git clone --quiet --no-hardlinks "$PWD" "$root$project"
git -C "$root$project" checkout --quiet --detach "$(git rev-parse HEAD)"
echo "== fresh root: project at $(git rev-parse --short HEAD) cloned into $project"

# On a real machine "/" is a mount point; a bare folder as the chroot's "/" is not, and
# "unshare -m" then cannot make the new namespace's mounts private (the full-disk tests
# need that). A private bind of the root onto itself makes it one.
mount --bind "$root" "$root"
mount --make-private "$root"
mounted+=("$root")
mount -t proc proc "$root/proc"
mounted+=("$root/proc")
for fs in sys dev; do
  mount --rbind "/$fs" "$root/$fs"
  mounted+=("$root/$fs")
  mount --make-rslave "$root/$fs"
done
mount -t tmpfs tmpfs "$root/run"
mounted+=("$root/run")

# Runs one command in the project folder inside the root, with only the environment a
# root login would have.
in_root() {
  chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 /bin/bash -c "cd $project && $1"
}

failed=()
for step in "${steps[@]}"; do
  step_started=$SECONDS
  case $step in
    tests)
      echo "== fresh root: bash tools/run-tests.sh"
      in_root "bash tools/run-tests.sh" 2>&1 | tee "$root/tests.out" || failed+=(tests)
      ;;
    demo)
      echo "== fresh root: bash tools/demo.sh"
      if in_root "bash tools/demo.sh" | tee "$root/demo.out"; then
        grep -qE '^The printer received [0-9]+ bytes:$' "$root/demo.out" \
          || { echo "== fresh root: the demo ran but no receipt reached the printer"; failed+=(demo); }
      else
        failed+=(demo)
      fi
      ;;
    bench)
      echo "== fresh root: bash tools/run-benchmarks.sh --smoke"
      in_root "bash tools/run-benchmarks.sh --smoke" || failed+=(bench)
      ;;
  esac
  echo "== fresh root: $step took $(elapsed "$step_started")"
done

# Packages the root downloaded serve the next check on this machine.
if [ -d "$host_cache" ]; then
  find "$root/var/cache/apt/archives" -maxdepth 1 -name '*.deb' -exec cp -n -t "$host_cache/" {} + 2>/dev/null || true
fi

if ((${#failed[@]})); then
  # The test command's output is long and the demo's and benchmarks' come after it: what
  # failed is repeated here, at the end, where a reader of the log's tail finds it.
  if [[ " ${failed[*]} " == *" tests "* ]]; then
    echo "== fresh root: what the test command reported failing:"
    grep -E '^== .*FAILED|^FAIL |^[[:space:]]*[0-9]+ - .* \((Failed|Timeout|SEGFAULT|Subprocess aborted|Child aborted|Exception|Not Run)\)|failed at line' \
      "$root/tests.out" | tail -40 || true
  fi
  echo "== fresh root: FAILED: ${failed[*]} (after $(elapsed "$started"))"
  exit 1
fi
echo "== fresh root: ${steps[*]} passed in $(elapsed "$started")"
