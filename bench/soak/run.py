#!/usr/bin/env python3
"""Long-session soak of the real browser: hundreds of tabs opened, navigated and closed.

  bench/soak/run.py [BUILD_DIR] [--cycles 500] [--every 25] [--settle SECONDS] [--json FILE]
                    [--display :NN] [--no-build] [--bare | --with-bare :NN]

Runs build/bin/tovren-browser under its own Xvfb and drives it through the browser page with
the keyboard, the way a person would: a new tab (Alt+T), an address typed into the address
field, a second address typed once the first page has loaded, the tab closed (Alt+W). The
pages come from a loopback server: about 300 KB each of markup, four images and two scripts
that build a few thousand nodes, keep timers and closures alive and report back once loaded,
so every step waits for the page itself instead of a fixed delay.

Reported at the start, after 10, 100, 250, every `--every` cycles and after the last: the whole
process tree's PSS, the number of live web processes and the main process's open file
descriptors, each with the load average, and the PSS of each part of the tree: the main process,
the browser page's own web process (the oldest web process: it outlives every tab's), the other
web processes (the tab being closed, the warm spare view), the network process and the rest.
Each part's PSS of anonymous and shared memory is given too: PSS of file pages (the WebKit and
GTK libraries above all) falls and rises as other programs on the machine map the same files,
by tens of MiB at once, while anonymous memory is what the browser itself holds, so a leak
shows there. Before each reading the closed tab's web process is given up to 15 s to end,
then 2 s more, then `--settle` seconds of idle time, the same at every reading; nothing asks
the engine to collect garbage or release memory. At the end: PSS after the last cycle against
the figure after the first 10 (goal: within 5 %), the same for anonymous memory, per part with
the trend over all readings from cycle 10 on (least squares, MiB per 100 cycles), web
processes left beyond the start's (goal: none) and descriptor growth (goal: none).

With --bare the same keys drive build/bin/soak_bare instead (bare.cpp): a bare WebKitGTK window
whose page has only an address field, with tab views laid over it. What it keeps is what the
engine and the toolkit keep for the same tabs. --with-bare :NN runs it at the same time on that
display, so that both take the same load, and ends with the two side by side: anonymous memory
after 10 cycles and after the last, and its trend, per part.
"""
import argparse
import http.server
import json
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import desktop  # noqa: E402

CHECKPOINTS = (10, 100, 250, 500)
WEB_PROCESS = "WebKitWebProces"  # /proc/PID/comm keeps 15 characters
NETWORK_PROCESS = "WebKitNetworkPr"
PARTS = ("main", "interface", "tabs", "network", "other")


# ---- the pages -------------------------------------------------------------------------------


def png(width, height, seed):
    """An RGB PNG of noise: it does not compress, so each image costs its full size."""
    rng = random.Random(seed)
    rows = b"".join(b"\0" + rng.randbytes(width * 3) for _ in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 1))
            + chunk(b"IEND", b""))


def script(name, seed):
    """About 60 KB of script: a data table it parses, nodes it builds, a timer and listeners."""
    rng = random.Random(seed)
    table = ",".join(str(rng.randint(0, 1 << 30)) for _ in range(5500))
    return f"""// {name}
(function () {{
  var table = [{table}];
  var list = document.createElement("ul");
  for (var i = 0; i < 1500; i++) {{
    var li = document.createElement("li");
    li.textContent = "{name} row " + i + " " + table[i % table.length].toString(36);
    li.addEventListener("mouseover", function () {{ this.style.color = "red"; }});
    list.appendChild(li);
  }}
  document.body.appendChild(list);
  var kept = table.map(function (n) {{ return {{ n: n, s: String(n) }}; }});
  window["{name}"] = setInterval(function () {{ kept.push(kept.shift()); }}, 250);
}})();
""".encode()


def page(title, images, scripts):
    text = " ".join(f"Paragraph text {i} of {title} about nothing in particular." for i in range(600))
    imgs = "".join(f'<img src="/assets/{name}" width="256" height="128" alt="">' for name in images)
    tags = "".join(f'<script src="/assets/{name}"></script>' for name in scripts)
    return f"""<!doctype html><meta charset="utf-8"><title>{title}</title>
<body style="font:14px sans-serif"><h1>{title}</h1>{imgs}<p>{text}</p>{tags}
<script>addEventListener("load", function () {{
  fetch("/loaded?" + location.pathname.slice(1), {{cache: "no-store"}});
}});</script></body>""".encode()


def build_site():
    assets = {}
    for i in range(8):
        assets[f"img{i}.png"] = (png(256, 64, i), "image/png")
    for i in range(4):
        assets[f"s{i}.js"] = (script(f"soak{i}", 100 + i), "text/javascript")
    pages = {
        "a": page("Soak page A", ["img0.png", "img1.png", "img2.png", "img3.png"], ["s0.js", "s1.js"]),
        "b": page("Soak page B", ["img4.png", "img5.png", "img6.png", "img7.png"], ["s2.js", "s3.js"]),
    }
    return assets, pages


class Site:
    def __init__(self):
        self.assets, self.pages = build_site()
        self.loaded = set()
        self.cond = threading.Condition()
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                path, _, query = self.path.partition("?")
                if path == "/loaded":
                    with site.cond:
                        site.loaded.add(query)
                        site.cond.notify_all()
                    return self.send(b"", "text/plain")
                if path.startswith("/assets/") and path[8:] in site.assets:
                    body, kind = site.assets[path[8:]]
                    return self.send(body, kind, "max-age=3600")
                # /<page>/<cycle>: each cycle's address is new, its images and scripts are not.
                parts = path.strip("/").split("/")
                if len(parts) == 2 and parts[0] in site.pages:
                    return self.send(site.pages[parts[0]], "text/html; charset=utf-8")
                self.send_error(404)

            def send(self, body, kind, cache="no-store"):
                self.send_response(200)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", cache)
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        # A bare IP address would be rated suspicious by the address field: use the name.
        self.origin = f"http://localhost:{self.server.server_port}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def page_size(self, name):
        return len(self.pages[name]) + sum(
            len(self.assets[n][0]) for n in self.assets if f"/assets/{n}".encode() in self.pages[name])

    def wait_loaded(self, key, limit):
        deadline = time.time() + limit
        with self.cond:
            while key not in self.loaded:
                left = deadline - time.time()
                if left <= 0:
                    return False
                self.cond.wait(left)
            self.loaded.discard(key)
        return True


# ---- the process tree ------------------------------------------------------------------------


def comm(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return ""


def started(pid):
    """The process's start time in clock ticks since boot (larger for later processes)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return int(f.read().rsplit(")", 1)[1].split()[19])
    except (OSError, ValueError, IndexError):
        return 1 << 62


def measure(pid):
    tree = desktop.descendants(pid)
    web = sorted((p for p in tree if comm(p) == WEB_PROCESS), key=lambda p: (started(p), p))
    parts = dict.fromkeys(PARTS, 0)
    anon = dict.fromkeys(PARTS, 0)
    for p in tree:
        if p == pid:
            part = "main"
        elif web and p == web[0]:
            part = "interface"
        elif p in web:
            part = "tabs"
        elif comm(p) == NETWORK_PROCESS:
            part = "network"
        else:
            part = "other"
        fields = desktop.pss_fields(p)
        parts[part] += fields.get("Pss", 0)
        anon[part] += fields.get("Pss_Anon", 0) + fields.get("Pss_Shmem", 0)
    try:
        fds = len(os.listdir(f"/proc/{pid}/fd"))
    except OSError:
        fds = -1
    return {"pss": sum(parts.values()) / 1024, "parts": {k: v / 1024 for k, v in parts.items()},
            "anon": sum(anon.values()) / 1024, "anon_parts": {k: v / 1024 for k, v in anon.items()},
            "web": len(web), "fds": fds, "load": os.getloadavg()}


# ---- driving the window ----------------------------------------------------------------------


class Desktop:
    def __init__(self, env):
        self.env = env

    def xdo(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True).stdout

    def key(self, *keys, pause=0.15):
        self.xdo("key", "--clearmodifiers", *keys)
        time.sleep(pause)

    def type(self, text):
        self.xdo("type", "--delay", "4", text)

    def rendered(self, win, limit=60):
        """Waits until the window shows more than a plain background (the browser page drew)."""
        deadline = time.time() + limit
        while time.time() < deadline:
            shot = subprocess.run(["import", "-window", win, "ppm:-"], env=self.env, capture_output=True).stdout
            if len(set(shot[::499])) > 8:
                return True
            time.sleep(0.5)
        return False

    def window(self, title, limit=120):
        deadline = time.time() + limit
        while time.time() < deadline:
            win = self.xdo("search", "--name", title).split()
            if win:
                return win[0]
            time.sleep(0.3)
        return None


def settle_and_measure(pid, baseline_web, settle, limit=15.0):
    """Waits (up to `limit` s) for closed tabs' web processes to end, then 2 s and `settle` s
    more, then measures."""
    deadline = time.time() + limit
    while time.time() < deadline:
        if measure(pid)["web"] <= baseline_web:
            break
        time.sleep(0.5)
    time.sleep(2.0 + settle)
    return measure(pid)


def report(label, m):
    l1, l5, _ = m["load"]
    print(f"{label:>14}: pss {m['pss']:7.1f} MiB  web processes {m['web']:2d}  fds {m['fds']:4d}  "
          f"(load {l1:.2f} {l5:.2f})", flush=True)
    print(f"{'':>14}  " + "  ".join(f"{k} {v:.1f}" for k, v in m["parts"].items()), flush=True)
    print(f"{'':>14}  anonymous {m['anon']:.1f}: " + "  ".join(f"{k} {v:.1f}" for k, v in m["anon_parts"].items()),
          flush=True)


def slope(points):
    """Least-squares slope of (x, y) points, in y per unit of x; 0 for fewer than two."""
    if len(points) < 2:
        return 0.0
    mx = sum(x for x, _ in points) / len(points)
    my = sum(y for _, y in points) / len(points)
    den = sum((x - mx) ** 2 for x, _ in points)
    return sum((x - mx) * (y - my) for x, y in points) / den if den else 0.0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build", nargs="?", default=os.path.join(os.path.dirname(__file__), "../../build"))
    ap.add_argument("--cycles", type=int, default=500)
    ap.add_argument("--every", type=int, default=25, help="a reading every N cycles (0: none between)")
    ap.add_argument("--settle", type=float, default=0.0, help="idle seconds before every reading")
    ap.add_argument("--json", default="", help="write every reading to this file")
    ap.add_argument("--max-minutes", type=float, default=0,
                    help="stop after the first cycle past this time, with a last reading there")
    ap.add_argument("--display", default="")
    ap.add_argument("--no-build", action="store_true")
    ap.add_argument("--bare", action="store_true", help="drive the bare WebKitGTK baseline instead")
    ap.add_argument("--with-bare", default="", metavar=":NN",
                    help="drive the bare baseline at the same time on this display and compare")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    target, title = ("soak_bare", "^soak bare$") if args.bare else ("tovren-browser", "^Tovren Browser$")
    if not args.no_build:
        targets = [target] + (["soak_bare"] if args.with_bare else [])
        subprocess.run(["cmake", "--build", build, "--target", *targets], check=True, stdout=subprocess.DEVNULL)
    beside = None
    if args.with_bare and not args.bare:
        beside_dir = tempfile.mkdtemp(prefix="tovren-soak-bare-")
        beside_json = os.path.join(beside_dir, "bare.json")
        beside_log = open(os.path.join(beside_dir, "bare.log"), "w")
        beside = subprocess.Popen(
            [sys.executable, os.path.abspath(__file__), build, "--bare", "--no-build", "--cycles", str(args.cycles),
             "--every", str(args.every), "--settle", str(args.settle), "--display", args.with_bare,
             "--max-minutes", str(args.max_minutes), "--json", beside_json],
            stdout=beside_log, stderr=subprocess.STDOUT)
    every = set(range(args.every, args.cycles, args.every)) if args.every > 0 else set()
    checkpoints = sorted({c for c in CHECKPOINTS if c < args.cycles} | every | {args.cycles})

    site = Site()
    print(f"pages: A {site.page_size('a') // 1024} KB, B {site.page_size('b') // 1024} KB "
          f"(markup, 4 images, 2 scripts each)", flush=True)
    print(f"readings after cycles {', '.join(map(str, checkpoints))}; before each: the closed tab's "
          f"process ended (up to 15 s), 2 s, then {args.settle:g} s idle; nothing asks the engine to "
          f"release memory", flush=True)
    xvfb, display = desktop.start_xvfb(args.display)
    home = tempfile.mkdtemp(prefix="tovren-soak-")
    env = dict(os.environ, DISPLAY=display, HOME=home, XDG_DATA_HOME=f"{home}/data",
               XDG_CACHE_HOME=f"{home}/cache", XDG_CONFIG_HOME=f"{home}/config",
               XDG_RUNTIME_DIR=f"{home}/run", NO_AT_BRIDGE="1", no_proxy="*", NO_PROXY="*")
    os.makedirs(f"{home}/run", mode=0o700)
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    desk = Desktop(env)
    browser = subprocess.Popen([os.path.join(build, "bin", target)], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    failures = 0
    figures = {}
    completed = False
    try:
        win = desk.window(title)
        if not win:
            print("the browser window did not appear", file=sys.stderr)
            return 1
        if args.bare:
            # A white page with one field: nothing to tell it drew by, so a fixed wait.
            time.sleep(3)
            desk.xdo("mousemove", "--window", win, "690", "20", "click", "1")
        else:
            if not desk.rendered(win):
                print("the browser page did not draw", file=sys.stderr)
                return 1
            time.sleep(2)
            # Keys go to the window under the pointer (no window manager): keep the pointer on
            # the browser page's toolbar, away from the tab views, and switch ghost mode off once.
            desk.xdo("mousemove", "--window", win, "690", "300", "click", "1")
            time.sleep(0.3)
            desk.key("ctrl+k", pause=0.5)
            desk.type("Toggle Ghost Air-Gap Default")
            desk.key("Return", pause=0.8)
            desk.xdo("mousemove", "--window", win, "1200", "20")

        # Tabs must open as web views: stop at once when the first page never loads.
        desk.key("alt+t")
        desk.key("ctrl+l", pause=0.1)
        desk.type(f"{site.origin}/a/0")
        desk.key("Return", pause=0.05)
        if not site.wait_loaded("a/0", 60):
            print("a typed address did not load in a web view (ghost mode still on?)", file=sys.stderr)
            return 1
        desk.key("alt+w")

        figures[0] = settle_and_measure(browser.pid, 1 << 30, args.settle)
        report("start", figures[0])  # after one warm-up tab
        baseline_web = figures[0]["web"]
        started = time.time()
        for cycle in range(1, args.cycles + 1):
            desk.key("alt+t")
            for name in ("a", "b"):
                desk.key("ctrl+l", pause=0.1)
                desk.type(f"{site.origin}/{name}/{cycle}")
                desk.key("Return", pause=0.05)
                if not site.wait_loaded(f"{name}/{cycle}", 30):
                    failures += 1
                    print(f"cycle {cycle}: page {name} did not report being loaded", flush=True)
            desk.key("alt+w")
            if browser.poll() is not None:
                print(f"the browser ended during cycle {cycle}", file=sys.stderr)
                return 1
            out_of_time = args.max_minutes > 0 and time.time() - started > args.max_minutes * 60
            if cycle in checkpoints or out_of_time:
                figures[cycle] = settle_and_measure(browser.pid, baseline_web, args.settle)
                report(f"after {cycle}", figures[cycle])
                print(f"{'':>14}  ({(time.time() - started) / cycle:.2f} s per cycle)", flush=True)
            if out_of_time:
                print(f"stopped after {cycle} cycles: --max-minutes {args.max_minutes:g} reached", flush=True)
                break
        completed = True
    finally:
        if beside is not None and not completed:
            beside.send_signal(signal.SIGINT)  # it ends its own browser and display
        browser.terminate()
        try:
            browser.wait(timeout=10)
        except subprocess.TimeoutExpired:
            browser.kill()
        xvfb.terminate()
        site.server.shutdown()
        shutil.rmtree(home, ignore_errors=True)

    last = max(figures)
    base = figures.get(10, figures[0]) if last > 10 else figures[0]
    end = figures[last]
    ratio = end["pss"] / base["pss"]
    l1, l5, _ = end["load"]
    print(f"PSS after {last} cycles against after 10: {end['pss']:.1f} / {base['pss']:.1f} MiB = "
          f"ratio {ratio:.3f} (goal <= 1.05)")
    first = 10 if last > 10 else 0

    def trend(f):
        return slope([(c, f(figures[c])) for c in figures if c >= first]) * 100

    print(f"PSS of anonymous and shared memory (what the browser itself holds; unlike file pages it "
          f"does not change when other programs map the same libraries): {end['anon']:.1f} / "
          f"{base['anon']:.1f} MiB = ratio {end['anon'] / base['anon']:.3f}")
    print(f"{'':>11}  {'PSS after 10 -> last':>24}  {'trend':>9}  {'anonymous after 10 -> last':>28}  {'trend':>9}"
          "  (trends: least squares, MiB per 100 cycles)")
    for part in PARTS:
        print(f"  {part:>9}: {base['parts'][part]:10.1f} -> {end['parts'][part]:6.1f} MiB  "
              f"{trend(lambda m: m['parts'][part]):+9.2f}  {base['anon_parts'][part]:14.1f} -> "
              f"{end['anon_parts'][part]:6.1f} MiB  {trend(lambda m: m['anon_parts'][part]):+9.2f}")
    print(f"  {'tree':>9}: {base['pss']:10.1f} -> {end['pss']:6.1f} MiB  {trend(lambda m: m['pss']):+9.2f}  "
          f"{base['anon']:14.1f} -> {end['anon']:6.1f} MiB  {trend(lambda m: m['anon']):+9.2f}")
    print(f"web processes: {end['web']} at the end, {figures[0]['web']} at the start (goal: no more)")
    print(f"main-process descriptors: {end['fds']} at the end, {base['fds']} after 10, "
          f"{figures[0]['fds']} at the start (goal: no growth)")
    print(f"pages that did not report being loaded: {failures}; load average at the end {l1:.2f} {l5:.2f}")
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"cycles": last, "settle": args.settle, "failures": failures,
                       "readings": {str(c): m for c, m in sorted(figures.items())}}, f, indent=1)
    if beside is not None:
        beside.wait()
        beside_log.close()
        try:
            with open(beside_json) as f:
                bare = {int(c): m for c, m in json.load(f)["readings"].items()}
        except (OSError, ValueError, KeyError):
            print(f"the bare baseline gave no readings (its output: {beside_log.name})")
            return 1
        compare(figures, bare)
        shutil.rmtree(beside_dir, ignore_errors=True)
    return 0


def compare(ours, bare):
    """Anonymous memory of the browser and of the bare baseline per part, after 10 cycles and after
    the last, with the trend over every reading from cycle 10 on (MiB per 100 cycles)."""
    def summary(figures):
        last = max(figures)
        first = 10 if last > 10 else 0
        base = figures.get(first, figures[0])

        def row(f):
            return f(base), f(figures[last]), slope([(c, f(figures[c])) for c in figures if c >= first]) * 100

        parts = {part: row(lambda m, part=part: m["anon_parts"][part]) for part in PARTS}
        parts["tree"] = row(lambda m: m["anon"])
        return parts

    a, b = summary(ours), summary(bare)
    print("anonymous memory beside the bare WebKitGTK window driven at the same time "
          "(after 10 -> last, trend in MiB per 100 cycles):")
    for part in (*PARTS, "tree"):
        (a0, a1, at), (b0, b1, bt) = a[part], b[part]
        print(f"  {part:>9}: browser {a0:6.1f} -> {a1:6.1f} {at:+7.2f}   bare {b0:6.1f} -> {b1:6.1f} {bt:+7.2f}")


if __name__ == "__main__":
    sys.exit(main())
