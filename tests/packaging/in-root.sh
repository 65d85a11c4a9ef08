#!/bin/sh
# Runs inside the fresh root that package-test.sh builds: the installed program's version,
# then the browser started from its desktop entry's Exec line on a private X server, the way
# a desktop starts it. Results go to /tmp/results/.
#   in-root.sh   (as root, inside the chroot)
set -eu
mkdir -p /tmp/results /tmp/home /tmp/run
chmod 700 /tmp/run
export HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/run LANG=C.UTF-8 NO_AT_BRIDGE=1

dpkg-query -W -f='${Package} ${Version} ${Status}\n' tovren-browser
tovren-browser --version >/tmp/results/version.txt 2>&1 || true

entry=/usr/share/applications/org.tovren.Browser.desktop
icon="$(sed -n 's/^Icon=//p' "$entry")"
[ -f "/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || echo "no icon $icon" >>/tmp/results/problems.txt
# The Exec line with its field code dropped (no addresses), split on blanks: it holds no quotes.
exec_line="$(sed -n 's/^Exec=//p' "$entry" | head -n 1 | sed 's/ *%[UufF]//g')"

cat >/tmp/start.sh <<INNER
#!/bin/sh
$exec_line &
pid=\$!
for i in \$(seq 80); do
  if xdotool search --name '^Tovren Browser\$' >/dev/null 2>&1; then
    echo started >/tmp/results/window.txt
    break
  fi
  kill -0 \$pid 2>/dev/null || break
  sleep 0.5
done
kill \$pid 2>/dev/null || true
wait \$pid 2>/dev/null || true
INNER
chmod +x /tmp/start.sh
# A display number of our own, away from any X server the machine already runs.
display=$(( 300 + $$ % 400 ))
dbus-run-session -- xvfb-run -n "$display" -s "-screen 0 1400x900x24 -nolisten tcp" /tmp/start.sh \
  >/tmp/results/start.log 2>&1 || true
