// Search speed in headless Chromium on the real site, with the mock shell answering at once:
// Enter in the address field → the first result on screen, median over 20 different searches,
// then the same 20 searched again (served from the page's cache). Prints the figures, the load
// average and the compressed site size. Not a test: nothing here fails on a number.
//
//   node e2e/search-measure.mjs [--cloud ORIGIN] [--rounds N] [built-site-folder ...]
//
// Without a folder it builds the site as the product ships it: no cloud service (the build's
// placeholder origin under .invalid), unless --cloud names one (for example a closed loopback
// port, "http://127.0.0.1:9", to see a cloud that fails at once). With several folders (say the
// site before and after a change) they are measured in turns, each round on a fresh page, so
// that every site sees the same machine load. Every outside host name fails to resolve, so
// nothing leaves the machine.
//
// What one search measures, in the page:
//   start   the Enter keydown's event time (when the key reached the page);
//   painted the Element Timing render time of the first result's title: the moment the frame
//           that first holds it was presented (the figure the goals are about);
//   frame   the end of the main-thread work of that frame (a task posted from its animation
//           frame callback runs once its style, layout, paint and commit are done).
// The key is released only after the search is measured, so that the release does not queue
// ahead of the frame.
//
// The floor: in the same page, after the searches, a text typed into a small field of the
// measure's own (outside the page's React tree) and Enter, which adds one line of text and
// nothing else, timed the same way. Like a search's query, the text is filled in just before
// the key, so the frame drawing it is still under way: the key's frame waits for the next frame
// slot of the running frame clock (0-16.7 ms), as a search's does; a field idle before the key
// gets a frame at once. The floor is what headless Chromium needs for any frame after a key
// press typed so (that wait, drawing and presenting); a search's figure is also printed as its
// excess over the floor and as a ratio to it.
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";
import { chromium } from "playwright-core";
import { startStaticServer } from "../scripts/static-server.mjs";
import { formatSiteSize, siteSize } from "../scripts/site-size.mjs";
import { CHROMIUM_ARGS } from "./harness.mjs";
import { MOCK_SHELL } from "./search-harness/build.mjs";

const ui = resolve(fileURLToPath(import.meta.url), "../..");
const RUNS = 20;
const { values: opts, positionals } = parseArgs({
  allowPositionals: true,
  options: { cloud: { type: "string" }, rounds: { type: "string", default: "1" } },
});
const rounds = Math.max(1, Number(opts.rounds) || 1);

let sites = positionals.map((p) => resolve(p));
let temporary = "";
if (sites.length === 0) {
  temporary = mkdtempSync(join(tmpdir(), "tovren-measure-"));
  const site = join(temporary, "out");
  const env = { ...process.env };
  if (opts.cloud) env.TOVREN_CLOUD_ORIGIN = opts.cloud;
  else delete env.TOVREN_CLOUD_ORIGIN;
  const built = spawnSync(
    "npm",
    ["run", "--silent", "build", "--", "--outDir", site, "--emptyOutDir", "--logLevel", "warn"],
    { cwd: ui, stdio: "inherit", env },
  );
  if (built.status !== 0) process.exit(built.status ?? 1);
  sites = [site];
}

const median = (xs) => {
  const s = xs.filter((x) => Number.isFinite(x)).sort((a, b) => a - b);
  if (s.length === 0) return NaN;
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const loadavg = () => readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");

// In the page: arms the marks of one search for `query` (see the top of this file). The first
// result's title gets its Element Timing name as soon as it is in the document, before any paint.
function armTimer(query) {
  window.__measure = new Promise((done) => {
    let start = 0;
    let frame = 0;
    let painted = null;
    const name = "first-result " + query;
    const finish = () => {
      if (frame && painted !== null) done({ painted: painted - start, frame: frame - start });
    };
    // A frame that never reports (no Element Timing) still ends the search, after a second.
    const noPaint = () => {
      if (painted === null) {
        painted = NaN;
        finish();
      }
    };
    const paints = new PerformanceObserver((list) => {
      for (const e of list.getEntries()) {
        if (e.identifier !== name) continue;
        paints.disconnect();
        painted = e.renderTime || e.loadTime;
        finish();
      }
    });
    paints.observe({ type: "element" });
    window.addEventListener(
      "keydown",
      (e) => {
        if (e.key === "Enter") start = e.timeStamp;
      },
      { capture: true, once: true },
    );
    const firstResult = () =>
      [...document.querySelectorAll('[data-testid="result"] a')].find((a) =>
        a.textContent.startsWith(query + " result"),
      );
    const observer = new MutationObserver(() => {
      const title = start ? firstResult() : undefined;
      if (!title) return;
      observer.disconnect();
      title.setAttribute("elementtiming", name);
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => {
          frame = performance.now();
          finish();
          setTimeout(noPaint, 1000);
        };
        channel.port2.postMessage(0);
      });
    });
    observer.observe(document.body, { childList: true, subtree: true, characterData: true });
  });
}

// In the page: the floor's field and the box its line goes into, fixed in a corner over the page.
function addFloorField() {
  const box = document.createElement("div");
  box.id = "measure-floor";
  box.style.cssText =
    "position:fixed;left:0;bottom:0;z-index:2147483647;background:#fff;color:#000;font:12px sans-serif";
  const field = document.createElement("input");
  field.id = "measure-floor-field";
  const line = document.createElement("div");
  line.id = "measure-floor-line";
  box.append(field, line);
  document.body.append(box);
}

// In the page: arms the marks of one floor key press (`n` names its line).
function armFloor(n) {
  window.__measure = new Promise((done) => {
    let start = 0;
    let frame = 0;
    let painted = null;
    const name = "floor " + n;
    const finish = () => {
      if (frame && painted !== null) done({ painted: painted - start, frame: frame - start });
    };
    const paints = new PerformanceObserver((list) => {
      for (const e of list.getEntries()) {
        if (e.identifier !== name) continue;
        paints.disconnect();
        painted = e.renderTime || e.loadTime;
        finish();
      }
    });
    paints.observe({ type: "element" });
    const field = document.getElementById("measure-floor-field");
    const onKey = (e) => {
      if (e.key !== "Enter") return;
      field.removeEventListener("keydown", onKey);
      start = e.timeStamp;
      // A block of its own: Element Timing names text after the block that holds it.
      const text = document.createElement("div");
      text.setAttribute("elementtiming", name);
      text.textContent = name;
      document.getElementById("measure-floor-line").replaceChildren(text);
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => {
          frame = performance.now();
          finish();
          setTimeout(() => {
            if (painted === null) {
              painted = NaN;
              finish();
            }
          }, 1000);
        };
        channel.port2.postMessage(0);
      });
    };
    field.addEventListener("keydown", onKey);
  });
}

const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: [...CHROMIUM_ARGS, "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"],
});
const servers = [];
const figures = sites.map(() => ({ fresh: [], cached: [], floor: [], rounds: [] }));
try {
  for (const site of sites) servers.push(await startStaticServer(site));
  console.log(`load average at start: ${loadavg()}`);

  for (let round = 1; round <= rounds; round++) {
    for (let s = 0; s < sites.length; s++) {
      const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
      await context.addInitScript(MOCK_SHELL, {});
      const page = await context.newPage();
      await page.goto(servers[s].origin + "/");
      const omnibox = page.getByTestId("omnibox");
      await omnibox.waitFor();

      const once = async (query) => {
        await page.evaluate(armTimer, query);
        await omnibox.fill(query);
        await page.keyboard.down("Enter");
        const ms = await page.evaluate(() => window.__measure);
        await page.keyboard.up("Enter");
        // Let the background summary finish so that the search is cached.
        await page.waitForTimeout(250);
        return ms;
      };

      const queries = Array.from({ length: RUNS }, (_, i) => `measure ${round} query ${i + 1}`);
      // One warm-up search loads the code paths; it is not counted.
      await omnibox.focus();
      await once(`warm up ${round} query`);
      const fresh = [];
      for (const q of queries) fresh.push(await once(q));
      const cached = [];
      for (const q of queries) cached.push(await once(q));
      await page.evaluate(addFloorField);
      const field = page.locator("#measure-floor-field");
      await field.focus();
      const floor = [];
      for (let i = 1; i <= RUNS; i++) {
        await page.evaluate(armFloor, i);
        await field.fill("floor " + i);
        await page.keyboard.down("Enter");
        floor.push(await page.evaluate(() => window.__measure));
        await page.keyboard.up("Enter");
        await page.waitForTimeout(250);
      }
      const load = loadavg();
      await context.close();

      const f = figures[s];
      f.fresh.push(...fresh);
      f.cached.push(...cached);
      f.floor.push(...floor);
      f.rounds.push({ load, fresh, cached, floor });
    }
  }

  const ms = (x) => (Number.isFinite(x) ? x.toFixed(1) : "n/a");
  const row = (xs) =>
    `painted ${ms(median(xs.map((x) => x.painted)))} ms (min ${ms(Math.min(...xs.map((x) => x.painted)))}, ` +
    `max ${ms(Math.max(...xs.map((x) => x.painted)))}), frame done ${ms(median(xs.map((x) => x.frame)))} ms`;
  // A figure against the floor of the same searches' page: excess in ms and ratio, on screen.
  const overFloor = (xs, floor) => {
    const a = median(xs.map((x) => x.painted));
    const b = median(floor.map((x) => x.painted));
    return `; over the floor +${ms(a - b)} ms, ×${Number.isFinite(a / b) ? (a / b).toFixed(2) : "n/a"}`;
  };
  for (let s = 0; s < sites.length; s++) {
    const f = figures[s];
    console.log(`\n${sites.length > 1 ? `[${s + 1}] ${sites[s]}` : basename(sites[s])}`);
    if (rounds > 1) {
      f.rounds.forEach((r, i) => {
        const indent = " ".repeat(`round ${i + 1} (load ${r.load}): `.length - 2);
        console.log(`  round ${i + 1} (load ${r.load}): fresh ${row(r.fresh)}`);
        console.log(`  ${indent}cached ${row(r.cached)}${overFloor(r.cached, r.floor)}`);
        console.log(`  ${indent}floor ${row(r.floor)}`);
      });
    }
    console.log(
      `  Enter → first result, ${f.fresh.length} searches: ${row(f.fresh)}${overFloor(f.fresh, f.floor)}`,
    );
    console.log(
      `  Cached repeat, ${f.cached.length} searches: ${row(f.cached)}${overFloor(f.cached, f.floor)}`,
    );
    console.log(`  Floor (one line of text), ${f.floor.length} key presses: ${row(f.floor)}`);
    console.log("  " + formatSiteSize(siteSize(sites[s])).split("\n")[0]);
  }
  console.log(`\nload average at end: ${loadavg()}`);
} finally {
  await browser.close();
  for (const server of servers) await server.close();
  if (temporary) rmSync(temporary, { recursive: true, force: true });
}
