#!/usr/bin/python3
"""The browser page in the real executable under an X server, with loopback pages.

Usage: browser-desktop.py PATH/TO/tovren-browser [SHOTS_DIR]   (run under xvfb-run, with the
system Python: it reads the clipboard through GTK)

Types an address with ghost mode off and checks that the page appears in a native tab web view
over the content area (screen pixels), that following a link in it updates the address field,
that ghost mode keeps native views away, and that the emergency wipe leaves no tab view. With
SHOTS_DIR it also keeps screenshots of the window at desktop size (two tabs, a page loaded, the
palette open) and in the phone layout (390 pixels wide).
"""
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

MAGENTA = (255, 0, 255)
YELLOW = (255, 255, 0)
CYAN = (0, 255, 255)

PAGES = {
    "/first.html": """<!doctype html><meta charset="utf-8"><title>First Loopback Page</title>
<body style="margin:0;background:#ff00ff;height:100vh">
<a id="next" href="/second.html" style="display:block;height:220px;background:#ffff00;
font:32px sans-serif;padding:20px">Go to the second page</a>""",
    "/second.html": """<!doctype html><meta charset="utf-8"><title>Second Loopback Page</title>
<body style="margin:0;background:#00ffff;height:100vh"><h1>Second page</h1>""",
}

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


class Pages(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = PAGES.get(self.path.split("?")[0])
        if body is None:
            self.send_error(404)
            return
        data = body.encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass


def sh(*args):
    return subprocess.run(args, capture_output=True, text=True).stdout.strip()


def key(*keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], capture_output=True)
    time.sleep(0.25)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "15", text], capture_output=True)
    time.sleep(0.2)


def click(win, x, y):
    subprocess.run(
        ["xdotool", "mousemove", "--window", win, str(x), str(y), "click", "1"],
        capture_output=True,
    )
    time.sleep(0.3)


class Shot:
    """A screenshot of the window as RGB rows (PPM read by hand: no imaging library needed)."""

    def __init__(self, win, keep=None):
        fd, ppm = tempfile.mkstemp(suffix=".ppm")
        os.close(fd)
        png = keep or ppm + ".png"
        subprocess.run(["import", "-window", win, png], capture_output=True)
        subprocess.run(["convert", png, ppm], capture_output=True)
        with open(ppm, "rb") as f:
            data = f.read()
        os.unlink(ppm)
        if not keep and os.path.exists(png):
            os.unlink(png)
        parts = data.split(maxsplit=4)
        self.width, self.height = int(parts[1]), int(parts[2])
        self.pixels = parts[4]

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i : i + 3])

    def box_of(self, colour):
        """Bounding box (x0, y0, x1, y1) of the pixels of exactly this colour, or None."""
        xs, ys = [], []
        for y in range(0, self.height, 2):
            row = self.pixels[y * self.width * 3 : (y + 1) * self.width * 3]
            first = row.find(bytes(colour))
            while first >= 0 and first % 3:
                first = row.find(bytes(colour), first + 1)
            if first < 0:
                continue
            last = row.rfind(bytes(colour))
            while last >= 0 and last % 3:
                last = row.rfind(bytes(colour), 0, last)
            ys.append(y)
            xs.extend([first // 3, last // 3])
        if not ys:
            return None
        return min(xs), min(ys), max(xs), max(ys)


def wait_for(pred, limit=20.0):
    deadline = time.time() + limit
    while time.time() < deadline:
        v = pred()
        if v:
            return v
        time.sleep(0.3)
    return None


def clipboard_text():
    clip = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
    text = clip.wait_for_text()
    return text or ""


def address_field(win, omnibox):
    """The address field's text: focus it, select all, copy, read the clipboard."""
    Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).set_text("", -1)
    Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).store()
    click(win, *omnibox)
    key("ctrl+a")
    key("ctrl+c")
    time.sleep(0.3)
    return clipboard_text()


def palette(command):
    key("ctrl+k")
    time.sleep(0.4)
    type_text(command)
    key("Return")
    time.sleep(0.6)


def main():
    exe = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else ""
    if shots:
        os.makedirs(shots, exist_ok=True)
    home = tempfile.mkdtemp(prefix="tovren-browser-e2e-")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Pages)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    origin = f"http://localhost:{server.server_address[1]}"
    env = dict(
        os.environ,
        HOME=home,
        XDG_DATA_HOME=f"{home}/data",
        XDG_CACHE_HOME=f"{home}/cache",
        XDG_CONFIG_HOME=f"{home}/config",
        NO_AT_BRIDGE="1",
        no_proxy="*",
        NO_PROXY="*",
    )
    proc = subprocess.Popen([exe], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        win = wait_for(lambda: sh("xdotool", "search", "--name", "^Tovren Browser$").split("\n")[0])
        check(bool(win), "the main window appears")
        if not win:
            return 1
        rendered = wait_for(lambda: len(set(Shot(win).pixels[::997])) > 8, 30)
        check(bool(rendered), "the browser page renders")
        time.sleep(1.5)

        # Ghost off, then an address: the page appears in a native view over the content area.
        click(win, 690, 300)
        palette("Toggle Ghost Air-Gap Default")
        key("ctrl+l")
        type_text(origin + "/first.html")
        key("Return")
        box = wait_for(lambda: Shot(win).box_of(MAGENTA))
        check(box is not None, "the typed page is on screen in a tab web view")
        if box is None:
            return 1
        shot = Shot(win)
        link = shot.box_of(YELLOW)
        x0, y0, x1, y1 = box
        top = min(y0, link[1]) if link else y0
        check(
            x0 <= 1 and x1 >= shot.width - 2 and y1 >= shot.height - 3 and 80 <= top <= 200,
            f"it covers the content area below the chrome (x {x0}..{x1}, y {top}..{y1}, "
            f"window {shot.width}x{shot.height})",
        )
        check(shot.at(shot.width // 2, top - 60) not in (MAGENTA, YELLOW), "the chrome stays visible")
        # The address field sits in the navigation bar, above the bar of the web-view tab.
        omnibox = (shot.width // 3, top - 52)
        check(
            address_field(win, omnibox) == origin + "/first.html",
            "the address field shows the typed address",
        )

        # Following a link in the page moves the address field with it.
        click(win, 300, top + 100)
        second = wait_for(lambda: Shot(win).box_of(CYAN))
        check(second is not None, "the link's page is shown in the same view")
        text = wait_for(lambda: address_field(win, omnibox) == origin + "/second.html" or None, 10)
        check(bool(text), "the address field follows the page to the link's address")

        # A second tab, a loaded page, the palette open: the desktop screenshot. Keys go to
        # whichever view has the focus: give it back to the browser page first.
        click(win, *omnibox)
        key("alt+t")
        time.sleep(0.6)
        check(Shot(win).box_of(CYAN) is None, "a new tab hides the other tab's view")
        click(win, *omnibox)
        type_text(origin + "/first.html")
        key("Return")
        check(wait_for(lambda: Shot(win).box_of(MAGENTA)) is not None, "the second tab shows its page")
        if shots:
            Shot(win, os.path.join(shots, "desktop-page.png"))
        click(win, *omnibox)
        key("ctrl+k")
        time.sleep(0.8)
        check(Shot(win).box_of(MAGENTA) is None, "the palette hides the tab view")
        if shots:
            Shot(win, os.path.join(shots, "desktop-palette.png"))
        key("Escape")
        check(wait_for(lambda: Shot(win).box_of(MAGENTA)) is not None, "closing it shows the view again")

        # Ghost mode on: a typed address opens without a native view.
        click(win, *omnibox)
        palette("Toggle Ghost Air-Gap Default")
        key("alt+t")
        key("ctrl+l")
        type_text(origin + "/second.html")
        key("Return")
        time.sleep(2.0)
        check(Shot(win).box_of(CYAN) is None, "a ghost-mode address shows no native view")

        # Phone layout at 390 pixels: the native views give way to the page's own layout.
        if shots:
            subprocess.run(["xdotool", "windowsize", win, "390", "844"], capture_output=True)
            time.sleep(1.5)
            Shot(win, os.path.join(shots, "phone.png"))
            subprocess.run(["xdotool", "windowsize", win, "1380", "880"], capture_output=True)
            time.sleep(1.5)

        # The emergency wipe: one tab on the search home, no tab view left anywhere.
        key("alt+1")
        time.sleep(0.5)
        click(win, *omnibox)
        palette("Emergency Session & VirtualLock Zeroize")
        time.sleep(1.5)
        shot = Shot(win)
        check(
            shot.box_of(MAGENTA) is None and shot.box_of(CYAN) is None,
            "after the wipe no tab view is shown",
        )
        key("alt+2")
        time.sleep(0.3)
        key("alt+1")
        time.sleep(0.5)
        check(Shot(win).box_of(MAGENTA) is None, "and none comes back on switching workspaces")
        check(address_field(win, omnibox) == "", "the one tab left is the search home")
        check(proc.poll() is None, "the browser is still running")
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
        server.shutdown()
        shutil.rmtree(home, ignore_errors=True)
    print(f"browser desktop: {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
