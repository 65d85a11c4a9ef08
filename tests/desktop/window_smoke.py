#!/usr/bin/env python3
"""The real executable under an X server: its main window, its size and its first paint.

Usage: window_smoke.py PATH/TO/tovren-browser   (run under xvfb-run)
"""
import os
import subprocess
import sys
import tempfile
import time

def sh(*args, check=True):
    return subprocess.run(args, capture_output=True, text=True, check=check).stdout.strip()

def main():
    exe = sys.argv[1]
    home = tempfile.mkdtemp(prefix="tovren-smoke-")
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=f"{home}/data", XDG_CACHE_HOME=f"{home}/cache",
               XDG_CONFIG_HOME=f"{home}/config", NO_AT_BRIDGE="1")
    proc = subprocess.Popen([exe], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    failures = []

    def check(ok, what):
        print(("ok   " if ok else "FAIL ") + what, flush=True)
        if not ok:
            failures.append(what)

    try:
        win = ""
        deadline = time.time() + 30
        while time.time() < deadline and not win:
            win = sh("xdotool", "search", "--name", "^Tovren Browser$", check=False).split("\n")[0]
            time.sleep(0.1)
        check(bool(win), 'a window titled "Tovren Browser" appears')
        if not win:
            return 1
        geometry = sh("xdotool", "getwindowgeometry", win)
        check("Geometry: 1380x880" in geometry, f"inner size 1380x880 ({geometry.splitlines()[-1].strip()})")

        # The embedded start page paints: the window stops being one flat colour.
        shot = os.path.join(home, "shot.png")
        colours = 0
        deadline = time.time() + 30
        while time.time() < deadline:
            subprocess.run(["import", "-window", win, shot], capture_output=True)
            out = subprocess.run(["convert", shot, "-format", "%k", "info:"], capture_output=True, text=True)
            colours = int(out.stdout.strip() or 0)
            if colours > 8:
                break
            time.sleep(0.3)
        check(colours > 8, f"the embedded page renders ({colours} colours on screen)")

        # Too small a size is refused: the content never gets smaller than 360x560.
        subprocess.run(["xdotool", "windowsize", win, "100", "100"], capture_output=True)
        time.sleep(1.0)
        geometry = sh("xdotool", "getwindowgeometry", win).splitlines()[-1]
        w, h = (int(v) for v in geometry.split()[-1].split("x"))
        check(w >= 360 and h >= 560, f"minimum size holds ({w}x{h})")
        check(proc.poll() is None, "the browser is still running")
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
    print(f"desktop window: {4 + 1 - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0

if __name__ == "__main__":
    sys.exit(main())
