#!/usr/bin/python3
"""An unpacked extension loaded through the app store in the real window.

Usage: dialogs_desktop.py PATH/TO/tovren-browser [SHOTS_DIR]   (run under xvfb-run, with the system Python)

Writes an extension folder (a content script that paints pages green), opens the app store from
the command palette, types the folder into the Chrome MV3 loader, checks that the extension is
listed, then opens a loopback page in a native tab web view and checks that the content script
ran there.
"""
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

GREEN = (0, 255, 0)
GREY = (128, 128, 128)

PAGE = b"""<!doctype html><meta charset="utf-8"><title>Plain Loopback Page</title>
<body style="margin:0;background:#808080;height:100vh"><h1>plain</h1>"""

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


class Pages(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(PAGE)))
        self.end_headers()
        self.wfile.write(PAGE)

    def log_message(self, *args):
        pass


def sh(*args):
    return subprocess.run(args, capture_output=True, text=True).stdout.strip()


def key(*keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], capture_output=True)
    time.sleep(0.3)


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
    """A screenshot of the window as RGB rows."""

    def __init__(self, win):
        fd, ppm = tempfile.mkstemp(suffix=".ppm")
        os.close(fd)
        png = ppm + ".png"
        # Through PNG: the X grab itself may come out with 16-bit samples.
        subprocess.run(["import", "-window", win, png], capture_output=True)
        subprocess.run(["convert", png, "-depth", "8", ppm], capture_output=True)
        with open(ppm, "rb") as f:
            data = f.read()
        for f in (ppm, png):
            if os.path.exists(f):
                os.unlink(f)
        parts = data.split(maxsplit=4)
        self.width, self.height = int(parts[1]), int(parts[2])
        self.pixels = parts[4]

    def count(self, colour):
        return self.pixels.count(bytes(colour)) if self.pixels else 0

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


def wait_for(pred, limit=20.0):
    deadline = time.time() + limit
    while time.time() < deadline:
        v = pred()
        if v:
            return v
        time.sleep(0.3)
    return None


def palette(command):
    key("ctrl+k")
    time.sleep(0.5)
    type_text(command)
    key("Return")
    time.sleep(0.8)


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
    home = tempfile.mkdtemp(prefix="tovren-dialogs-e2e-")
    folder = write_extension(home)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Pages)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    page = f"http://localhost:{server.server_address[1]}/plain.html"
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
        check(bool(wait_for(lambda: len(set(Shot(win).pixels[::997])) > 8, 30)), "the page renders")
        time.sleep(1.5)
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
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
        server.shutdown()
        shutil.rmtree(home, ignore_errors=True)
    print("FAILED: " + "; ".join(failures) if failures else "all passed", flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
