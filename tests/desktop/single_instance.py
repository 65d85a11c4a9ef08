#!/usr/bin/env python3
"""One browser per session, with the real executable: addresses from the command line open
once the page is ready, and a second launch hands its address to the running window and exits
0 at once. A loopback server sees the active tab's page load, once and cleaned of its tracking
parameter, although the browser starts loading it before its page asks for the tab; the page
is then on screen.

Usage: single_instance.py PATH/TO/tovren-browser   (run under dbus-run-session and xvfb-run)
"""
import subprocess
import sys
import threading
import time

from desktop_session import Browser, Checks, QuietHandler, Shot, find_window, origin, profile, serve, wait_for

hits = []
hits_lock = threading.Lock()


# Each page fills the window with its own colour, so a screenshot tells which one is shown.
COLOURS = {"/one": (30, 132, 73), "/three": (176, 58, 46)}


class Pages(QuietHandler):
    def do_GET(self):
        with hits_lock:
            hits.append(self.path)
        path = self.path.split("?")[0]
        colour = "#%02x%02x%02x" % COLOURS.get(path, (255, 255, 255))
        self.answer(f"<!doctype html><title>{path}</title><body style='background:{colour}'><p>{path}", "text/html")


def main():
    exe = sys.argv[1]
    server = serve(Pages)
    base = origin(server)
    _, env = profile("tovren-single-")
    check = Checks()

    def wait_hits(paths, limit=40):
        deadline = time.time() + limit
        while time.time() < deadline:
            with hits_lock:
                seen = [p for p in hits if p in paths]
            if all(p in seen for p in paths):
                return seen
            time.sleep(0.1)
        with hits_lock:
            return [p for p in hits if p in paths]

    # --help and --version answer without a window. The time --version takes is the cost of
    # starting the executable at all on this machine at this moment.
    started = time.time()
    out = subprocess.run([exe, "--version"], capture_output=True, text=True, env=env, timeout=10)
    bare_start = time.time() - started
    check(out.returncode == 0 and out.stdout.startswith("Tovren Browser "), f"--version ({out.stdout.strip()})")
    out = subprocess.run([exe, "--help"], capture_output=True, text=True, env=env, timeout=10)
    check(out.returncode == 0 and "ADDRESS" in out.stdout, "--help prints the usage")

    def shows(win, path):
        return wait_for(lambda: Shot(win).count(COLOURS[path]) > 100_000, 20)

    first = Browser(exe, [f"{base}/one?utm_source=mail&id=1", "file:///etc/passwd", f"{base}/two"], env=env,
                    no_proxy=None, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        # Both open as tabs; addresses handed over together open side by side with the first one
        # shown, so its page is the one that loads.
        seen = wait_hits(["/one?id=1"])
        check(seen == ["/one?id=1"], f"the first launch's first address opens in the active tab ({seen})")
        win = find_window()
        check(bool(win and shows(win, "/one")), "its page is on screen")
        with hits_lock:
            ones = [p for p in hits if p.startswith("/one")]
        check(ones == ["/one?id=1"], f"it loaded once, without its tracking parameter ({ones})")
        started = time.time()
        second = subprocess.run([exe, "file:///etc/hosts", f"{base}/three"], env=env, capture_output=True, text=True,
                                timeout=20)
        took = time.time() - started
        check(second.returncode == 0, f"the second launch exits 0 ({second.returncode})")
        check("not a web address, skipped: file:///etc/hosts" in second.stderr,
              f"the second launch skips a non-web address with a message ({second.stderr.strip()})")
        # Its speed is measured by the start-up benchmark; here it only must not wait for the
        # window or hang on the hand-over.
        check(took < 10, f"the second launch exits without waiting ({took:.2f} s, bare start {bare_start:.2f} s)")
        check("/three" in wait_hits(["/three"]), "the running window opens the second launch's address")
        check(bool(win and shows(win, "/three")), "the second launch's page is on screen")
        time.sleep(1)
        with hits_lock:
            threes = [p for p in hits if p.startswith("/three")]
        check(threes == ["/three"], f"it loaded once ({threes})")
        check(first.running(), "the first browser is still running")
    finally:
        err = first.close()
        server.shutdown()
    check("not a web address, skipped: file:///etc/passwd" in err, "a non-web address is skipped with a message")
    return check.exit_status("single instance")


if __name__ == "__main__":
    sys.exit(main())
