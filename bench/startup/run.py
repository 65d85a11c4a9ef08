#!/usr/bin/env python3
"""Cold start and idle memory of the browser against a minimal WebKitGTK window showing the
same page, measured alternately in one run.

  bench/startup/run.py [BUILD_DIR] [--runs N]

Start: exec -> the start page's first paint on the X screen (the dark boot colour or the
page's light background, whichever shows first), watched by a 4 ms screen prober.
Memory: the sum of PSS over the whole process tree after the page has settled.
The baseline loads the same built site from a loopback HTTP server.
"""
import argparse
import functools
import http.server
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

PROBE_COLOURS = ("1E1E1E", "F5F7FA")  # dark boot paint, light page background
HERE = os.path.dirname(os.path.abspath(__file__))
PROBER = os.path.join(HERE, "xprobe.c")  # the peer benchmark's screen prober, copied here
sys.path.insert(0, os.path.join(HERE, "..", "common"))
from desktop import descendants, start_xvfb, tree_pss_mib as pss_mib  # noqa: E402


def launch(cmd, home, display, settle):
    env = dict(os.environ, DISPLAY=display, HOME=home, XDG_DATA_HOME=f"{home}/data",
               XDG_CACHE_HOME=f"{home}/cache", XDG_CONFIG_HOME=f"{home}/config", NO_AT_BRIDGE="1")
    probes = []
    for colour in PROBE_COLOURS:
        pr = subprocess.Popen([PROBE_BIN, colour, "30"], env=env, stdout=subprocess.PIPE, text=True)
        assert pr.stdout.readline().strip() == "READY"
        probes.append(pr)
    t0 = time.time()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seen = []
    for pr in probes:
        line = pr.stdout.readline().strip()
        pr.wait()
        if line:
            seen.append(float(line))
    start = (min(seen) - t0) if seen else float("nan")
    time.sleep(settle)
    mem = pss_mib(proc.pid)
    for p in reversed(descendants(proc.pid)):
        try:
            os.kill(p, 15)
        except OSError:
            pass
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
    time.sleep(0.5)
    return start, mem


def main():
    global PROBE_BIN
    ap = argparse.ArgumentParser()
    ap.add_argument("build", nargs="?", default=os.path.join(HERE, "../../build"))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--settle", type=float, default=6.0)
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    subprocess.run(["cmake", "--build", build, "--target", "tovren-browser", "startup_minwindow"],
                   check=True, stdout=subprocess.DEVNULL)
    work = tempfile.mkdtemp(prefix="tovren-startup-")
    PROBE_BIN = os.path.join(work, "xprobe")
    subprocess.run(["gcc", "-O2", "-o", PROBE_BIN, PROBER, "-lX11"], check=True)

    xvfb, display = start_xvfb()  # the first free display
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    handler = functools.partial(Quiet, directory=os.path.join(build, "out"))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    page = f"http://127.0.0.1:{server.server_port}/index.html"

    results = {"tovren": ([], []), "minimal": ([], [])}
    commands = {"tovren": [os.path.join(build, "bin/tovren-browser")],
                "minimal": [os.path.join(build, "bin/startup_minwindow"), page]}
    try:
        for i in range(args.runs):
            order = ["tovren", "minimal"] if i % 2 == 0 else ["minimal", "tovren"]
            for name in order:
                home = os.path.join(work, f"{name}-{i}")
                os.makedirs(home)
                start, mem = launch(commands[name], home, display, args.settle)
                results[name][0].append(start)
                results[name][1].append(mem)
                print(f"run {i} {name:8s} start {start:.3f} s  pss {mem:.0f} MiB", flush=True)
    finally:
        server.shutdown()
        xvfb.terminate()
        shutil.rmtree(work, ignore_errors=True)

    med = {k: (statistics.median(v[0]), statistics.median(v[1])) for k, v in results.items()}
    t, m = med["tovren"], med["minimal"]
    print(f"cold start exec->first paint: tovren {t[0]:.3f} s, minimal window {m[0]:.3f} s, "
          f"ratio {t[0] / m[0]:.2f} (target <= 1.2)")
    print(f"idle PSS of the process tree: tovren {t[1]:.0f} MiB, minimal window {m[1]:.0f} MiB, "
          f"ratio {t[1] / m[1]:.2f} (target <= 1.2)")


if __name__ == "__main__":
    main()
