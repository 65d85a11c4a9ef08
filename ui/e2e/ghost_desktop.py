#!/usr/bin/env python3
"""The ghost view in the real executable under an X server.

A loopback page carries a script that would retitle the document and call home, an inline
handler and an https image. Typed into the address field (ghost mode is the default for typed
addresses), the page must be fetched natively (no cookies, DNT: 1), drawn as a disarmed article
(its https image is requested by the article, which is how the test sees the article on screen),
and none of its script may ever run (no call home arrives, the window keeps its title).

Usage: ghost_desktop.py PATH/TO/tovren-browser   (run under xvfb-run)
"""
import os
import socket
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "desktop"))
from desktop_session import Browser, Checks, QuietHandler, find_window, serve, sh  # noqa: E402


class Recorder(QuietHandler):
    requests = []
    page = b""

    def do_GET(self):
        Recorder.requests.append(
            {"path": self.path, "headers": {k.lower(): v for k, v in self.headers.items()}}
        )
        body = Recorder.page if self.path == "/article" else b"ran"
        self.answer(body, headers=[("Set-Cookie", "session=1")])


def main():
    exe = sys.argv[1]
    check = Checks()

    # The image "server": any connection proves the article drew its image (TLS is never
    # completed, so no image loads; the connection is all that matters).
    image_socket = socket.socket()
    image_socket.bind(("127.0.0.1", 0))
    image_socket.listen(8)
    image_port = image_socket.getsockname()[1]
    image_hits = []

    def accept():
        while True:
            try:
                conn, _ = image_socket.accept()
            except OSError:
                return
            image_hits.append(time.time())
            conn.close()

    threading.Thread(target=accept, daemon=True).start()

    server = serve(Recorder)
    port = server.server_address[1]
    Recorder.page = (
        "<!doctype html><html><head><title>Loopback Ghost Article</title>"
        '<meta name="description" content="A page whose script must never run.">'
        "<script>document.title = 'SCRIPT RAN'; fetch('/ran-script');</script></head>"
        "<body onload=\"fetch('/ran-onload')\">"
        "<h1>Loopback Ghost Article</h1>"
        "<p>This paragraph is the article text that the ghost view shows disarmed.</p>"
        f'<img src="https://127.0.0.1:{image_port}/photo.jpg" alt="photo" '
        "onerror=\"fetch('/ran-onerror')\">"
        "<p>A second paragraph, long enough to be kept as a block of the article.</p>"
        "<script>new Image().src = '/ran-image';</script>"
        "</body></html>"
    ).encode()

    browser = Browser(exe, prefix="tovren-ghost-", no_proxy="127.0.0.1,localhost")
    try:
        win = find_window(60, 0.2)
        check(bool(win), "the browser window appears")
        if not win:
            print(f"     the browser: {browser.state()}")
            return 1
        # Give the browser page time to start, then type the address into the address field.
        time.sleep(8)
        # A name, not a bare IP address: a bare IP would be stopped by the phishing interstitial.
        address = f"http://localhost:{port}/article"
        subprocess.run(["xdotool", "windowactivate", "--sync", win], capture_output=True)
        subprocess.run(["xdotool", "windowfocus", "--sync", win], capture_output=True)
        subprocess.run(["xdotool", "key", "--window", win, "ctrl+l"], capture_output=True)
        time.sleep(0.5)
        subprocess.run(["xdotool", "type", "--delay", "20", address], capture_output=True)
        subprocess.run(["xdotool", "key", "Return"], capture_output=True)

        deadline = time.time() + 60
        while time.time() < deadline and not (Recorder.requests and image_hits):
            time.sleep(0.2)
        time.sleep(3)  # any script of the page would have run by now

        fetches = [r for r in Recorder.requests if r["path"] == "/article"]
        check(len(fetches) == 1, f"the page was fetched once ({len(fetches)} fetches)")
        if fetches:
            h = fetches[0]["headers"]
            check(h.get("dnt") == "1", "the fetch asks not to be tracked (DNT: 1)")
            check("cookie" not in h, "the fetch carries no cookie")
        check(bool(image_hits), "the disarmed article is on screen (its https image was asked for)")
        ran = [r["path"] for r in Recorder.requests if r["path"].startswith("/ran")]
        check(ran == [], f"no script or handler of the page ran (calls home: {ran})")
        title = sh("xdotool", "getwindowname", win)
        check(title == "Tovren Browser", f"the window keeps its title ({title!r})")
        check(browser.running(), "the browser is still running")
    finally:
        browser.close()
        server.shutdown()
        image_socket.close()
    return check.exit_status("ghost view desktop")


if __name__ == "__main__":
    sys.exit(main())
