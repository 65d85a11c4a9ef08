#!/usr/bin/env python3
"""One browser per session, with the real executable: addresses from the command line open
once the page is ready, and a second launch hands its address to the running window and exits
0 at once. A loopback server sees the active tab's page load.

Usage: single_instance.py PATH/TO/tovren-browser   (run under dbus-run-session and xvfb-run)
"""
import subprocess
import sys
import threading
import time

from desktop_session import Browser, Checks, QuietHandler, origin, profile, serve

hits = []
hits_lock = threading.Lock()


class Pages(QuietHandler):
    def do_GET(self):
        with hits_lock:
            hits.append(self.path)
        self.answer(f"<!doctype html><title>{self.path}</title><p>{self.path}", "text/html")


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

    first = Browser(exe, [f"{base}/one", "file:///etc/passwd", f"{base}/two"], env=env, no_proxy=None,
                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        # Both open as tabs; addresses handed over together open side by side with the first one
        # shown, so its page is the one that loads.
        seen = wait_hits(["/one"])
        check(seen == ["/one"], f"the first launch's first address opens in the active tab ({seen})")
        started = time.time()
        second = subprocess.run([exe, f"{base}/three"], env=env, capture_output=True, text=True, timeout=20)
        took = time.time() - started
        check(second.returncode == 0, f"the second launch exits 0 ({second.returncode})")
        # Its speed is measured by the start-up benchmark; here it only must not wait for the
        # window or hang on the hand-over.
        check(took < 10, f"the second launch exits without waiting ({took:.2f} s, bare start {bare_start:.2f} s)")
        check("/three" in wait_hits(["/three"]), "the running window opens the second launch's address")
        check(first.running(), "the first browser is still running")
    finally:
        err = first.close()
        server.shutdown()
    check("not a web address, skipped: file:///etc/passwd" in err, "a non-web address is skipped with a message")
    return check.exit_status("single instance")


if __name__ == "__main__":
    sys.exit(main())
