#!/usr/bin/env bash
# Takes the metainfo's screenshot of the real window: the browser from BUILD_DIR on a private
# X server at the window's opening size, its search home, without network.
#   data/screenshots/take.sh BUILD_DIR [FONT_DIR]   (writes data/screenshots/main-window.png)
# Needs Xvfb, xdotool and imagemagick (the test packages). The interface draws many of its
# icons with the colour emoji font the package recommends (fonts-noto-color-emoji); FONT_DIR
# adds a folder of fonts for this one window, for a machine that does not have it installed.
# The metainfo points at this file under the project's web site, where it is published with
# the release.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:?usage: take.sh BUILD_DIR [FONT_DIR]}" && pwd)"
scratch="$(mktemp -d)"
fonts=()
if [ -n "${2:-}" ]; then
  cat >"$scratch/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <dir>$(cd "$2" && pwd)</dir>
  <cachedir>$scratch/fontcache</cachedir>
</fontconfig>
CONF
  fonts=(FONTCONFIG_FILE="$scratch/fonts.conf")
fi
display=$((400 + $$ % 400))
server=""
browser=""
cleanup() {
  [ -n "$browser" ] && kill "$browser" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

Xvfb ":$display" -screen 0 1380x880x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
sleep 1
mkdir -p "$scratch"/{home,run,data,config,cache}
chmod 700 "$scratch/run"
env -i PATH=/usr/bin:/bin DISPLAY=":$display" HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run" \
  XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache" \
  NO_AT_BRIDGE=1 LANG=C.UTF-8 "${fonts[@]}" "$build/bin/tovren-browser" >"$scratch/log" 2>&1 &
browser=$!
for _ in $(seq 60); do
  window="$(DISPLAY=":$display" xdotool search --name '^Tovren Browser$' 2>/dev/null | head -n 1 || true)"
  [ -n "$window" ] && break
  sleep 0.5
done
[ -n "$window" ] || {
  cat "$scratch/log" >&2
  echo "no browser window appeared" >&2
  exit 1
}
# Let the page settle (fonts, first render) before taking the picture.
sleep 10
DISPLAY=":$display" import -window "$window" "$scratch/shot.png"
# Stored without a time stamp, so taking it again of the same window changes nothing.
convert "$scratch/shot.png" -strip -define png:exclude-chunks=date,time "$here/main-window.png"
identify "$here/main-window.png"
