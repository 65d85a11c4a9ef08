#!/usr/bin/env bash
# Set-up, build, launch and test for Tovren Browser on Debian 12.
#
#   scripts/tovren.sh run    install what is missing, build, launch the browser
#   scripts/tovren.sh test   the same set-up, then every test suite
#   scripts/tovren.sh build  the set-up and build only
#   scripts/tovren.sh package  the set-up and build, then the Debian package in build/package/
#
# Runs as root or as a user with sudo. A second run rebuilds only what changed.
set -euo pipefail

mode="${1:-run}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
cd "$root"

packages=(
  build-essential cmake ninja-build pkg-config ccache
  libwebkit2gtk-4.1-dev libgtk-3-dev libcurl4-openssl-dev libssl-dev nlohmann-json3-dev
  libbrotli-dev brotli libicu-dev libasio-dev librust-blake3-dev b3sum libcpp-httplib-dev libpsl-dev
  libgtest-dev libgmock-dev libbenchmark-dev ca-certificates librsvg2-bin
  fonts-noto-color-emoji
)
test_packages=(xvfb xauth xdotool imagemagick dbus-daemon openssl chromium clang
  desktop-file-utils appstream man-db groff-base dpkg-dev lintian mmdebstrap clang-format)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ! command -v npm >/dev/null 2>&1; then missing+=(nodejs npm); fi
  if [ "${#missing[@]}" -gt 0 ]; then
    echo "== installing: ${missing[*]}"
    as_root apt-get update -qq
    DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

npm_deps() {
  # npm ci again only when the lock file changed since the last install.
  local lock_sum
  lock_sum="$(sha256sum ui/package-lock.json | cut -d' ' -f1)"
  if [ ! -f ui/node_modules/.tovren-lock ] || [ "$(cat ui/node_modules/.tovren-lock)" != "$lock_sum" ]; then
    echo "== npm ci"
    (cd ui && npm ci --no-audit --no-fund --loglevel=error)
    echo "$lock_sum" > ui/node_modules/.tovren-lock
  fi
}

build_all() {
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
  fi
  cmake --build "$build" -j"$(nproc)"
}

case "$mode" in
  run)
    install_missing "${packages[@]}"
    npm_deps
    build_all
    exec "$build/bin/tovren-browser"
    ;;
  build)
    install_missing "${packages[@]}"
    npm_deps
    build_all
    ;;
  test)
    install_missing "${packages[@]}" "${test_packages[@]}"
    npm_deps
    build_all
    exec "$root/scripts/run-tests.sh" "$build"
    ;;
  package)
    install_missing "${packages[@]}" "${test_packages[@]}"
    npm_deps
    build_all
    rm -f "$build"/package/*.deb
    (cd "$build" && cpack -B "$build/package")
    ;;
  *)
    echo "usage: scripts/tovren.sh [run|test|build|package]" >&2
    exit 2
    ;;
esac
