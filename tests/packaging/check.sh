#!/usr/bin/env bash
# What an install of the browser lays out, checked the way desktops and software centres
# read it: a staged install (DESTDIR) against the expected tree, the desktop entry, the
# AppStream metainfo, the icons, the man page, and the default-browser registration from
# the installed tree and from elsewhere.
#   tests/packaging/check.sh BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:?usage: check.sh BUILD_DIR}" && pwd)"
work="$(mktemp -d)"
# The program is asked for --version and --help only: never let it reach a display.
quiet() { timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY "$@"; }
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

stage="$work/stage"
prefix=/usr
DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >/dev/null
root="$stage$prefix"
app=org.tovren.Browser

# 1. The tree: exactly the expected files with their modes, nothing else.
(cd "$root" && find . -type f -printf '%m %P\n' | sed 's/^\([0-9][0-9][0-9]\) /0\1 /' | sort) >"$work/tree"
grep -v '^#' "$here/installed-files.txt" | sort >"$work/expected"
diff -u "$work/expected" "$work/tree" || fail "installed files differ from tests/packaging/installed-files.txt"
[ -z "$(cd "$stage" && find . -type l)" ] || fail "the install holds symbolic links"

# 2. Desktop entry.
entry="$root/share/applications/$app.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
grep -qx "Exec=tovren-browser %U" "$entry" || fail "Exec line is not 'tovren-browser %U'"
for type in x-scheme-handler/http x-scheme-handler/https text/html; do
  grep -q "^MimeType=.*$type;" "$entry" || fail "MimeType lacks $type"
done
grep -qx "Categories=Network;WebBrowser;" "$entry" || fail "Categories are not Network;WebBrowser;"
icon="$(sed -n 's/^Icon=//p' "$entry")"
[ -f "$root/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "Icon=$icon has no scalable icon"

# 3. AppStream metainfo: strict (warnings and infos fail too), no network.
meta="$root/share/metainfo/$app.metainfo.xml"
appstreamcli validate --no-net --strict "$meta" >"$work/appstream" 2>&1 || {
  cat "$work/appstream"
  fail "appstreamcli validate --no-net --strict $meta"
}
grep -q "<launchable type=\"desktop-id\">$app.desktop</launchable>" "$meta" || fail "launchable is not $app.desktop"
grep -q "<binary>tovren-browser</binary>" "$meta" || fail "metainfo does not provide the binary"

# 4. One version everywhere: the program, the newest release, the changelog, the man page.
version="$(sed -n 's/^project(tovren_browser VERSION \([0-9.]*\).*/\1/p' "$here/../../CMakeLists.txt")"
grep -q "<release version=\"$version\"" "$meta" || fail "metainfo's release is not $version"
zcat "$root/share/doc/tovren-browser/changelog.gz" | head -1 | grep -q "^tovren-browser ($version) " ||
  fail "changelog's newest entry is not $version"
zcat "$root/share/man/man1/tovren-browser.1.gz" | grep -q "^\.TH .*\"Tovren Browser $version\"" ||
  fail "man page is not for $version"
if program_version="$(quiet "$root/bin/tovren-browser" --version 2>/dev/null)"; then
  [ "$program_version" = "Tovren Browser $version" ] ||
    fail "tovren-browser --version says '$program_version', not 'Tovren Browser $version'"
fi

# 5. Icons: each PNG is as large as the folder it sits in says.
for png in "$root"/share/icons/hicolor/*x*/apps/$app.png; do
  size="$(basename "$(dirname "$(dirname "$png")")")"
  # PNG: 8-byte signature, then the IHDR chunk with width and height as 32-bit big-endian.
  dims="$(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}')"
  [ "$dims" = "$size" ] || fail "$png is $dims"
done

# 6. Man page: renders without a single warning, and names every option the program lists.
page="$root/share/man/man1/tovren-browser.1.gz"
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >"$work/man.txt" 2>"$work/man.err" || fail "man -l $page"
[ ! -s "$work/man.err" ] || {
  cat "$work/man.err"
  fail "man -l reports warnings"
}
if quiet "$root/bin/tovren-browser" --help >"$work/help" 2>&1; then
  # The option lines of the help: "  -h, --help  ...".
  for option in $(grep -E '^ +-' "$work/help" | grep -oE -- '(^|[ ,])--?[a-zA-Z][a-z-]*' | tr -d ' ,' | sort -u); do
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|\$)" "$work/man.txt" || fail "man page does not mention $option"
  done
fi

# 7. Default-browser registration through the real command, with stand-ins for xdg-mime and
# the settings tools. From the installed tree: the installed entry, no per-user one. From the
# build folder: a per-user entry that desktop-file-validate accepts.
tools="$work/tools"
mkdir -p "$tools"
printf '#!/bin/sh\necho "$@" >>"%s/xdg-mime.log"\n' "$work" >"$tools/xdg-mime"
chmod +x "$tools/xdg-mime"
register() { # EXECUTABLE DATA_HOME
  env -i PATH="$tools" HOME="$work/home" XDG_DATA_HOME="$2" XDG_DATA_DIRS="$root/share" \
    "$1" register_default_browser_os '{}'
}
cp "$build/bin/tovren-invoke" "$root/bin/tovren-invoke"
answer="$(register "$root/bin/tovren-invoke" "$work/installed-home")"
case "$answer" in
  *"\"registered\":true"*"Registered the installed $root/share/applications/$app.desktop"*) ;;
  *) fail "registration from the installed tree answered: $answer" ;;
esac
[ ! -e "$work/installed-home/applications" ] || fail "an installed browser wrote a per-user entry"
answer="$(register "$build/bin/tovren-invoke" "$work/build-home")"
user_entry="$work/build-home/applications/$app.desktop"
case "$answer" in
  *"\"registered\":true"*"Registered $user_entry"*) ;;
  *) fail "registration from the build folder answered: $answer" ;;
esac
desktop-file-validate "$user_entry" || fail "desktop-file-validate $user_entry"
grep -qx "Exec=\"$build/bin/tovren-invoke\" %U" "$user_entry" || fail "per-user entry does not start the build's program"
[ "$(grep -cx "default $app.desktop x-scheme-handler/https" "$work/xdg-mime.log")" = 2 ] ||
  fail "xdg-mime was not asked for $app.desktop both times"

if [ "$failures" -gt 0 ]; then
  echo "packaging: $failures check(s) failed" >&2
  exit 1
fi
echo "packaging: install tree, desktop entry, metainfo, icons, man page and registration are as expected"
