#!/usr/bin/env python3
"""The real executable under an X server: its main window, its size and its first paint.

Usage: window_smoke.py PATH/TO/tovren-browser   (run under xvfb-run)
"""
import os
import subprocess
import sys
import time

from desktop_session import Browser, Checks, find_window, sh


def main():
    exe = sys.argv[1]
    browser = Browser(exe, prefix="tovren-smoke-", no_proxy=None)
    home = browser.home
    check = Checks()

    try:
        win = find_window(30, 0.1)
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
        check(browser.running(), "the browser is still running")
    finally:
        browser.close()
    return check.exit_status("desktop window")


if __name__ == "__main__":
    sys.exit(main())
