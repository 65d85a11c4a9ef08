#!/usr/bin/env python3
"""One browser per session, with the real executable: addresses from the command line open
once the page is ready, and a second launch hands its address to the running window and exits
0 at once. A loopback server sees the active tab's page load.

Usage: single_instance.py PATH/TO/tovren-browser   (run under dbus-run-session and xvfb-run)
"""
import http.server
import os
import subprocess
import sys
import tempfile
import threading
import time

hits = []
hits_lock = threading.Lock()


class Pages(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with hits_lock:
            hits.append(self.path)
        body = f"<!doctype html><title>{self.path}</title><p>{self.path}".encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def main():
    exe = sys.argv[1]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Pages)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}"
    home = tempfile.mkdtemp(prefix="tovren-single-")
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=f"{home}/data", XDG_CACHE_HOME=f"{home}/cache",
               XDG_CONFIG_HOME=f"{home}/config", NO_AT_BRIDGE="1")
    failures = []

    def check(ok, what):
        print(("ok   " if ok else "FAIL ") + what, flush=True)
        if not ok:
            failures.append(what)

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

    first = subprocess.Popen([exe, f"{base}/one", "file:///etc/passwd", f"{base}/two"], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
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
        check(first.poll() is None, "the first browser is still running")
    finally:
        first.terminate()
        try:
            _, err = first.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            first.kill()
            _, err = first.communicate()
    check("not a web address, skipped: file:///etc/passwd" in err, "a non-web address is skipped with a message")
    print(f"single instance: {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
