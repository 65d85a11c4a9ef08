#!/usr/bin/python3
"""An unpacked extension loaded through the app store in the real window.

Usage: dialogs_desktop.py PATH/TO/tovren-browser [SHOTS_DIR]   (run under xvfb-run, with the system Python)

Writes an extension folder (a content script that paints pages green), opens the app store from
the command palette, types the folder into the Chrome MV3 loader, checks that the extension is
listed, then opens a loopback page in a native tab web view and checks that the content script
ran there.
"""
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "desktop"))
import desktop_session  # noqa: E402
from desktop_session import (  # noqa: E402
    Browser,
    Checks,
    QuietHandler,
    click,
    main_window,
    origin,
    serve,
    type_text,
    wait_for,
)

GREEN = (0, 255, 0)
GREY = (128, 128, 128)

PAGE = b"""<!doctype html><meta charset="utf-8"><title>Plain Loopback Page</title>
<body style="margin:0;background:#808080;height:100vh"><h1>plain</h1>"""

check = Checks()


class Pages(QuietHandler):
    def do_GET(self):
        self.answer(PAGE)


class Shot(desktop_session.Shot):
    def reddish(self):
        """Pixels of the loader's red "Remove" button and the like (sampled)."""
        n = 0
        p = self.pixels
        for i in range(0, len(p) - 2, 3 * 7):
            r, g, b = p[i], p[i + 1], p[i + 2]
            if r > 110 and g < 70 and b < 70:
                n += 1
        return n


SHOTS = sys.argv[2] if len(sys.argv) > 2 else ""


def snap(win, name):
    """With a SHOTS_DIR argument, keeps a screenshot of each step."""
    if SHOTS:
        os.makedirs(SHOTS, exist_ok=True)
        subprocess.run(["import", "-window", win, os.path.join(SHOTS, name + ".png")])


def key(*keys):
    desktop_session.key(*keys, pause=0.3)


def palette(command):
    desktop_session.palette(command, pause=0.5, after=0.8)


def write_extension(root):
    folder = os.path.join(root, "green-pages")
    os.makedirs(folder)
    manifest = {
        "manifest_version": 3,
        "name": "Green Pages",
        "version": "2.1.0",
        "description": "Paints loopback pages green.",
        "content_scripts": [
            {"matches": ["http://localhost/*"], "css": ["paint.css"], "js": ["paint.js"]}
        ],
    }
    with open(os.path.join(folder, "manifest.json"), "w") as f:
        json.dump(manifest, f)
    with open(os.path.join(folder, "paint.css"), "w") as f:
        f.write("html, body { background: #00ff00 !important; }\n")
    with open(os.path.join(folder, "paint.js"), "w") as f:
        f.write(
            "document.addEventListener('DOMContentLoaded', function () {"
            " document.body.style.setProperty('background', '#00ff00', 'important'); });\n"
        )
    return folder


def main():
    exe = sys.argv[1]
    server = serve(Pages)
    page = origin(server, "localhost") + "/plain.html"
    browser = Browser(exe, prefix="tovren-dialogs-e2e-")
    folder = write_extension(browser.home)
    try:
        win = main_window(check, browser=browser)
        if not win:
            return 1
        click(win, 690, 300)

        # The app store opens on the folder loader inside the desktop program.
        palette("Tovren App Store & MV3 Extensions")
        snap(win, "1-store")
        before = Shot(win).reddish()
        type_text(folder)
        key("Return")
        listed = wait_for(lambda: Shot(win).reddish() > before + 20, 10)
        snap(win, "2-loaded")
        check(bool(listed), "the loaded extension is listed (its Remove button appears)")
        key("Escape")
        time.sleep(0.6)

        # A loopback page in a native tab web view: the content script has painted it green.
        palette("Toggle Ghost Air-Gap Default")
        key("ctrl+l")
        type_text(page)
        key("Return")
        green = wait_for(lambda: Shot(win).count(GREEN) > 10000, 20)
        snap(win, "3-page")
        check(bool(green), "the extension's content script ran in the tab page")
        check(Shot(win).count(GREY) < 1000, "the page's own grey background is covered")
    finally:
        browser.close()
        server.shutdown()
    return check.exit_status("dialogs desktop")


if __name__ == "__main__":
    sys.exit(main())
