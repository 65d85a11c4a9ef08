"""What the desktop tests share: a browser started with a profile of its own under the X
server, loopback servers, keys and clicks through xdotool, screenshots of the window and the
tally of checks.

The scripts of tests/desktop/ import it directly; those of ui/e2e/ add this folder to
sys.path first (see `import_desktop_session` at their top).
"""
import http.server
import os
import shutil
import subprocess
import tempfile
import threading
import time
import urllib.parse

WINDOW_TITLE = "^Tovren Browser$"


class Checks:
    """Prints each check as it is made and keeps the ones that failed."""

    def __init__(self):
        self.failures = []

    def __call__(self, ok, what):
        print(("ok   " if ok else "FAIL ") + what, flush=True)
        if not ok:
            self.failures.append(what)
        return ok

    def exit_status(self, name):
        print(f"{name}: {len(self.failures)} failed", flush=True)
        return 1 if self.failures else 0


def sh(*args):
    """The standard output of a command, stripped; its failure is not an error."""
    return subprocess.run(args, capture_output=True, text=True).stdout.strip()


def wait_for(pred, limit=20.0, step=0.3):
    """The first true value `pred` gives within `limit` seconds, else None."""
    deadline = time.time() + limit
    while time.time() < deadline:
        v = pred()
        if v:
            return v
        time.sleep(step)
    return None


def key(*keys, pause=0.25):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], capture_output=True)
    time.sleep(pause)


def type_text(text, delay=15):
    subprocess.run(["xdotool", "type", "--delay", str(delay), text], capture_output=True)
    time.sleep(0.2)


def click(win, x, y):
    subprocess.run(
        ["xdotool", "mousemove", "--window", win, str(x), str(y), "click", "1"],
        capture_output=True,
    )
    time.sleep(0.3)


def palette(command, pause=0.4, after=0.6):
    """Runs a command of the browser page's command palette by its name."""
    key("ctrl+k")
    time.sleep(pause)
    type_text(command)
    key("Return")
    time.sleep(after)


def find_window(limit=20.0, step=0.3):
    """The id of the browser's main window, or None."""
    return wait_for(lambda: sh("xdotool", "search", "--name", WINDOW_TITLE).split("\n")[0], limit, step)


def main_window(check, limit=20.0, browser=None):
    """The main window once it has appeared and its page has drawn, each with its check; None
    when it does not appear (then what became of `browser` is printed)."""
    win = find_window(limit)
    check(bool(win), "the main window appears")
    if not win and browser is not None:
        print(f"     the browser: {browser.state()}")
    if win:
        check(bool(wait_for(lambda: Shot(win).colours() > 8, 30)), "the browser page renders")
        time.sleep(1.5)
    return win


def clipboard_text():
    """The clipboard's text, read through the system Python's GTK bindings."""
    import gi

    gi.require_version("Gtk", "3.0")
    gi.require_version("Gdk", "3.0")
    from gi.repository import Gdk, Gtk

    return Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).wait_for_text() or ""


def clear_clipboard():
    import gi

    gi.require_version("Gtk", "3.0")
    gi.require_version("Gdk", "3.0")
    from gi.repository import Gdk, Gtk

    Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).set_text("", -1)
    Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).store()


class Shot:
    """A screenshot of the window as RGB rows (PPM read by hand: no imaging library needed)."""

    def __init__(self, win, keep=None):
        fd, ppm = tempfile.mkstemp(suffix=".ppm")
        os.close(fd)
        png = keep or ppm + ".png"
        # Through PNG: the X grab itself may come out with 16-bit samples.
        subprocess.run(["import", "-window", win, png], capture_output=True)
        subprocess.run(["convert", png, "-depth", "8", ppm], capture_output=True)
        with open(ppm, "rb") as f:
            data = f.read()
        os.unlink(ppm)
        if not keep and os.path.exists(png):
            os.unlink(png)
        parts = data.split(maxsplit=4)
        if len(parts) < 5:
            # No picture: the window is not on screen (yet, or any more). An empty shot, so
            # that a wait for something on screen goes on waiting.
            self.width, self.height, self.pixels = 0, 0, b""
            return
        self.width, self.height = int(parts[1]), int(parts[2])
        self.pixels = parts[4]

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i : i + 3])

    def count(self, colour):
        return self.pixels.count(bytes(colour)) if self.pixels else 0

    def colours(self):
        """How many colours a sample of the pixels holds: a page drawn, not one flat colour."""
        return len(set(self.pixels[::997]))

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


def serve(handler):
    """A threaded HTTP server on a free loopback port, running until `shutdown()`."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def origin(server, host="127.0.0.1"):
    return f"http://{host}:{server.server_address[1]}"


class QuietHandler(http.server.BaseHTTPRequestHandler):
    """A request handler that writes no log line per request."""

    def log_message(self, *args):
        pass

    def answer(self, body, content_type="text/html; charset=utf-8", status=200, headers=()):
        data = body.encode() if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)


class LoggedPages(QuietHandler):
    """Serves the pages of `pages` by path, and keeps the name=value pairs a page sends to /log
    in `log`, in the order they arrive."""

    pages = {}
    log = []

    def do_GET(self):
        path, _, query = self.path.partition("?")
        if path == "/log":
            self.log.extend(urllib.parse.parse_qsl(query))
            self.send_response(204)
            self.end_headers()
            return
        body = self.pages.get(path)
        if body is None:
            self.send_error(404)
            return
        self.answer(body)


def profile(prefix):
    """A fresh home for one run: (home folder, environment with HOME and the XDG folders in it)."""
    home = tempfile.mkdtemp(prefix=prefix)
    env = dict(
        os.environ,
        HOME=home,
        XDG_DATA_HOME=f"{home}/data",
        XDG_CACHE_HOME=f"{home}/cache",
        XDG_CONFIG_HOME=f"{home}/config",
        NO_AT_BRIDGE="1",
    )
    return home, env


class Browser:
    """The browser executable with a profile of its own; stopped and cleaned up on exit.

    `no_proxy` keeps the web views' loopback requests off any proxy of the machine running the
    test ("*" for every host, a list of hosts, or None to leave the environment as it is).
    `own_bus` leaves the session bus out, so that a browser already running there is never
    handed the addresses instead.
    """

    def __init__(
        self,
        exe,
        args=(),
        prefix="tovren-desktop-",
        no_proxy="*",
        own_bus=False,
        stdout=None,
        stderr=None,
        env=None,
    ):
        # `env`: a profile made by `profile()` that other launches of the test share.
        self.home, self.env = (env["HOME"], dict(env)) if env else profile(prefix)
        if no_proxy is not None:
            self.env.update(no_proxy=no_proxy, NO_PROXY=no_proxy)
        if own_bus:
            self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        # Unless the test reads it, standard error goes to a file in the profile, so that a
        # browser that never shows its window can say why (see `state`).
        self.log = open(os.path.join(self.home, "stderr.log"), "w+") if stderr is None else None
        self.proc = subprocess.Popen(
            [exe, *args],
            env=self.env,
            stdout=subprocess.DEVNULL if stdout is None else stdout,
            stderr=self.log if stderr is None else stderr,
            text=True,
        )

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        """Ends the browser and removes its profile; its standard error when captured."""
        err = self.stop()
        if self.log:
            self.log.close()
        shutil.rmtree(self.home, ignore_errors=True)
        return err

    def state(self):
        """For a failure message: whether the browser still runs or how it ended, and the last
        lines it wrote to standard error."""
        code = self.proc.poll()
        text = "still running" if code is None else f"ended with status {code}"
        if self.log:
            self.log.flush()
            with open(self.log.name, errors="replace") as f:
                tail = f.read()[-1500:].strip()
            if tail:
                text += "; its last words:\n" + tail
        return text

    def running(self):
        return self.proc.poll() is None

    def stop(self):
        """Ends the browser; its standard error when it was captured as text."""
        self.proc.terminate()
        try:
            _, err = self.proc.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            _, err = self.proc.communicate()
        return err or ""
