#!/usr/bin/python3
"""The browser's keyboard shortcuts while a tab's page has the keyboard, in the real executable
under an X server with a loopback page.

Usage: shortcuts_desktop.py PATH/TO/tovren-browser   (run under xvfb-run)

The page reports every keydown it sees and its width in CSS pixels to the loopback server. After
a click into the page: plain typing and the page's own Ctrl+A reach it; Ctrl+= / Ctrl+- / Ctrl+0
zoom its tab (its CSS width shrinks and comes back) without the page seeing them; Ctrl+L moves
the keyboard to the address field; Ctrl+T, Ctrl+Tab and Ctrl+W change tabs (the page's view
goes away and comes back on screen).
"""
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

MAGENTA = (255, 0, 255)
CYAN = (0, 255, 255)

REPORTER = """<script>
function tell(q) { fetch("/log?" + q).catch(function () {}); }
addEventListener("keydown", function (e) {
  if (["Control", "Shift", "Alt", "Meta"].indexOf(e.key) >= 0) return;
  tell("k=" + encodeURIComponent((e.ctrlKey ? "ctrl+" : "") + (e.altKey ? "alt+" : "") + e.key));
});
addEventListener("resize", function () { tell("w=" + innerWidth); });
addEventListener("load", function () { tell("w=" + innerWidth); });
</script>"""

PAGES = {
    "/first.html": "<!doctype html><meta charset='utf-8'><title>First</title>"
    "<body style='margin:0;background:#ff00ff;height:100vh'>" + REPORTER,
    "/second.html": "<!doctype html><meta charset='utf-8'><title>Second</title>"
    "<body style='margin:0;background:#00ffff;height:100vh'>" + REPORTER,
}

log = []
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


class Pages(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        path, _, query = self.path.partition("?")
        if path == "/log":
            for name, value in urllib.parse.parse_qsl(query):
                log.append((name, value))
            self.send_response(204)
            self.end_headers()
            return
        body = PAGES.get(path)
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
    time.sleep(0.4)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "15", text], capture_output=True)
    time.sleep(0.2)


def click(win, x, y):
    subprocess.run(["xdotool", "mousemove", "--window", win, str(x), str(y), "click", "1"], capture_output=True)
    time.sleep(0.4)


def pixels(win):
    """The window's pixels as (width, height, RGB bytes)."""
    fd, ppm = tempfile.mkstemp(suffix=".ppm")
    os.close(fd)
    subprocess.run(["import", "-window", win, "-depth", "8", "ppm:" + ppm], capture_output=True)
    with open(ppm, "rb") as f:
        data = f.read()
    os.unlink(ppm)
    parts = data.split(maxsplit=4)
    return int(parts[1]), int(parts[2]), parts[4]


def box_of(win, colour):
    """Bounding box (x0, y0, x1, y1) of the pixels of exactly this colour, or None."""
    width, height, px = pixels(win)
    want = bytes(colour)
    xs, ys = [], []
    for y in range(0, height, 4):
        row = px[y * width * 3 : (y + 1) * width * 3]
        hits = [x for x in range(0, width, 4) if row[x * 3 : x * 3 + 3] == want]
        if hits:
            ys.append(y)
            xs.extend([hits[0], hits[-1]])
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


def keys_seen():
    return [v for n, v in log if n == "k"]


def last_width():
    widths = [int(v) for n, v in log if n == "w"]
    return widths[-1] if widths else None


def middle(box):
    return (box[0] + box[2]) // 2, (box[1] + box[3]) // 2


def main():
    exe = sys.argv[1]
    home = tempfile.mkdtemp(prefix="tovren-shortcuts-e2e-")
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
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)  # its own browser, never one already running
    proc = subprocess.Popen(
        [exe, origin + "/first.html"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL
    )
    try:
        win = wait_for(lambda: sh("xdotool", "search", "--name", "^Tovren Browser$").split("\n")[0])
        check(bool(win), "the main window appears")
        if not win:
            return 1
        page = wait_for(lambda: box_of(win, MAGENTA), 40)
        check(bool(page), "the address from the command line shows in a tab's web view")
        if not page:
            return 1
        wait_for(last_width, 10)
        width = last_width()

        # The page keeps plain typing and its own Ctrl+A.
        click(win, *middle(page))
        type_text("ab")
        key("ctrl+a")
        wait_for(lambda: "ctrl+a" in keys_seen(), 5)
        seen = keys_seen()
        check(seen[:3] == ["a", "b", "ctrl+a"], "typing and Ctrl+A stay with the page (saw %s)" % seen)

        # Zoom: the page's CSS width shrinks and comes back; the page never sees the keys.
        key("ctrl+equal")
        zoomed = wait_for(lambda: last_width() is not None and last_width() < width * 0.95, 5)
        check(bool(zoomed), "Ctrl+= zooms the tab's page in (width %s -> %s)" % (width, last_width()))
        key("ctrl+equal")
        key("ctrl+0")
        back = wait_for(lambda: last_width() == width, 5)
        check(bool(back), "Ctrl+0 brings the page back to 100 %% (width %s)" % last_width())
        key("ctrl+minus")
        smaller = wait_for(lambda: last_width() is not None and last_width() > width * 1.05, 5)
        check(bool(smaller), "Ctrl+- zooms the page out (width %s)" % last_width())
        key("ctrl+0")
        wait_for(lambda: last_width() == width, 5)
        check(bool(box_of(win, MAGENTA)), "zooming leaves the page on screen")
        key("x")
        got_x = wait_for(lambda: "x" in keys_seen(), 5)
        check(bool(got_x), "after zooming the page still has the keyboard")

        # Ctrl+K from inside the page opens the palette over it (the view hides); its command
        # turns the ghost default off so typed addresses open in tab web views.
        click(win, *middle(page))
        key("ctrl+k")
        check(bool(wait_for(lambda: not box_of(win, MAGENTA), 5)), "Ctrl+K in the page opens the palette")
        type_text("Toggle Ghost Air-Gap Default")
        key("Return")
        check(bool(wait_for(lambda: box_of(win, MAGENTA), 5)), "the page shows again once the palette closes")

        # Ctrl+L from inside the page: the address field takes the typing.
        click(win, *middle(page))
        key("ctrl+l")
        type_text(origin + "/second.html")
        key("Return")
        second = wait_for(lambda: box_of(win, CYAN), 20)
        check(bool(second), "Ctrl+L in the page focuses the address field; the typed address loads")

        # Tabs from inside the page: Ctrl+T opens one (the view goes), Ctrl+Shift+Tab comes back,
        # and the page's tab kept its zoom meanwhile.
        if second:
            click(win, *middle(second))
            key("ctrl+equal")
            check(bool(wait_for(lambda: last_width() < width * 0.95, 5)), "the second page zooms in")
            key("ctrl+t")
            check(bool(wait_for(lambda: not box_of(win, CYAN), 5)), "Ctrl+T in the page opens a new tab")
            key("ctrl+shift+Tab")
            back = wait_for(lambda: box_of(win, CYAN), 10)
            check(bool(back), "Ctrl+Shift+Tab returns to the page's tab")
            if back:
                click(win, *middle(back))
                key("ctrl+0")
                check(bool(wait_for(lambda: last_width() == width, 5)), "the tab kept its zoom while hidden")
                key("ctrl+Tab")
                check(bool(wait_for(lambda: not box_of(win, CYAN), 5)), "Ctrl+Tab in the page switches tabs")
                key("ctrl+shift+Tab")
                again = wait_for(lambda: box_of(win, CYAN), 10)
                check(bool(again), "Ctrl+Shift+Tab comes back to the page's tab")
                if again:
                    click(win, *middle(again))
                    key("ctrl+w")
                    check(bool(wait_for(lambda: not box_of(win, CYAN), 5)), "Ctrl+W in the page closes its tab")
        others = [k for k in keys_seen() if k.startswith(("ctrl+", "alt+")) and k != "ctrl+a"]
        check(not others, "no browser shortcut reached the page (saw %s)" % others)
    finally:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
        server.shutdown()
        shutil.rmtree(home, ignore_errors=True)
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
