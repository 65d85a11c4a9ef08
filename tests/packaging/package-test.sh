#!/usr/bin/env bash
# The Debian package, end to end: build it (or take the one given), check it with lintian,
# install it into a fresh Debian 12 root made from the Debian archive, and in that root run
# `tovren-browser --version` and start the browser from its desktop entry under Xvfb
# (in-root.sh).
#   tests/packaging/package-test.sh [PACKAGE.deb]
# Needs root (or sudo), mmdebstrap and lintian, and reaches the Debian archive; it takes a few
# minutes, so it is not part of the test command.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
project="$(cd "$here/../.." && pwd)"
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

if [ $# -ge 1 ]; then
  deb="$(realpath "$1")"
else
  "$project/scripts/tovren.sh" package
  deb="$(ls "$project"/build/package/tovren-browser_*_amd64.deb)"
fi
cd /  # lintian and mmdebstrap need a working folder that stays
version="$(sed -n 's/^project(tovren_browser VERSION \([0-9.]*\).*/\1/p' "$project/CMakeLists.txt")"
echo "== package: $deb"
dpkg-deb --field "$deb"

echo "== no maintainer scripts: the package writes nothing but its own files"
scripts="$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E '(pre|post)(inst|rm)$|config$' || true)"
[ -z "$scripts" ] || {
  echo "maintainer scripts found: $scripts" >&2
  exit 1
}

echo "== lintian (fails on errors)"
lintian --fail-on error --display-info "$deb"

echo "== fresh Debian 12 root with the package and its dependencies"
root="$(mktemp -d /tmp/tovren-package-root.XXXXXX)"
trap 'as_root rm -rf "$root"' EXIT
# The checks run inside the root (in-root.sh), with its /proc, /sys and /dev mounted by
# mmdebstrap. The X server, xdotool and D-Bus are there only to start the browser the way a
# desktop does.
# Downloaded packages are kept in build/package-test-apt/ between runs.
cache="$project/build/package-test-apt"
mkdir -p "$cache"
# The package goes in the way a person installs a downloaded .deb: apt-get install with its
# path, inside the root, its dependencies from the archive.
name="$(basename "$deb")"
as_root mmdebstrap --mode=root --variant=apt \
  --include=xvfb,xauth,xdotool,dbus \
  --skip=download/empty --skip=essential/unlink \
  --setup-hook='mkdir -p "$1"/var/cache/apt/archives/' \
  --setup-hook="sync-in $cache /var/cache/apt/archives/" \
  --customize-hook='mkdir -p "$1/tmp/deb"' \
  --customize-hook="copy-in $deb /tmp/deb" \
  --customize-hook="chroot \"\$1\" apt-get install --yes --no-install-recommends /tmp/deb/$name" \
  --customize-hook="sync-out /var/cache/apt/archives $cache" \
  --customize-hook="copy-in $here/in-root.sh /tmp" \
  --customize-hook='chroot "$1" sh /tmp/in-root.sh' \
  --customize-hook="copy-out /tmp/results $root" \
  bookworm "$root/fs" http://deb.debian.org/debian
results="$root/results"

failures=0
echo "== tovren-browser --version in the fresh root"
cat "$results/version.txt"
if [ -s "$results/problems.txt" ]; then
  cat "$results/problems.txt"
  failures=$((failures + 1))
fi
if [ "$(cat "$results/version.txt")" != "Tovren Browser $version" ]; then
  echo "FAIL: expected 'Tovren Browser $version'"
  failures=$((failures + 1))
fi
echo "== started from its desktop entry's Exec line under Xvfb"
if ! grep -qx started "$results/window.txt" 2>/dev/null; then
  cat "$results/start.log"
  echo "FAIL: no window titled 'Tovren Browser' appeared"
  failures=$((failures + 1))
fi
if [ "$failures" -gt 0 ]; then
  echo "package test: $failures check(s) failed" >&2
  exit 1
fi
echo "package test: lintian finds no errors; installed with apt on a fresh Debian 12 root, it runs and starts from its desktop entry"
