// Search speed in headless Chromium on the real site, with the mock shell answering at once:
// Enter in the address field → the first result painted, median over 20 different searches,
// then the same 20 searched again (served from the page's cache). Prints the figures and the
// compressed site size. Not a test: nothing here fails on a number.
//   node e2e/search-measure.mjs [built-site-folder]
// Without a folder it builds the site with the cloud on a closed loopback port. Every outside
// host name fails to resolve, so nothing leaves the machine.
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { startStaticServer } from "../scripts/static-server.mjs";
import { formatSiteSize, siteSize } from "../scripts/site-size.mjs";
import { CHROMIUM_ARGS } from "./harness.mjs";
import { MOCK_SHELL } from "./search-harness/build.mjs";

const ui = resolve(fileURLToPath(import.meta.url), "../..");
const RUNS = 20;

let site = process.argv[2] ? resolve(process.argv[2]) : "";
let temporary = "";
if (!site) {
  temporary = mkdtempSync(join(tmpdir(), "tovren-measure-"));
  site = join(temporary, "out");
  const built = spawnSync(
    "npm",
    ["run", "--silent", "build", "--", "--outDir", site, "--emptyOutDir", "--logLevel", "warn"],
    {
      cwd: ui,
      stdio: "inherit",
      env: { ...process.env, TOVREN_CLOUD_ORIGIN: "http://127.0.0.1:9" },
    },
  );
  if (built.status !== 0) process.exit(built.status ?? 1);
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

// In the page: time from the Enter keydown to the frame after the first result of `query`
// appears (a rendering frame, then a task: the paint has happened by then).
function armTimer(query) {
  return new Promise((resolveArmed) => {
    window.__measure = new Promise((done) => {
      let start = 0;
      const onKey = (e) => {
        if (e.key === "Enter") start = performance.now();
      };
      window.addEventListener("keydown", onKey, { capture: true, once: true });
      const found = () =>
        [...document.querySelectorAll('[data-testid="result"] a')].some((a) =>
          a.textContent.startsWith(query + " result"),
        );
      const observer = new MutationObserver(() => {
        if (!start || !found()) return;
        observer.disconnect();
        requestAnimationFrame(() => {
          const channel = new MessageChannel();
          channel.port1.onmessage = () => done(performance.now() - start);
          channel.port2.postMessage(0);
        });
      });
      observer.observe(document.body, { childList: true, subtree: true, characterData: true });
    });
    resolveArmed();
  });
}

const server = await startStaticServer(site);
const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: [...CHROMIUM_ARGS, "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"],
});
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  await context.addInitScript(MOCK_SHELL, {});
  const page = await context.newPage();
  await page.goto(server.origin + "/");
  await page.getByTestId("omnibox").waitFor();

  async function once(query) {
    await page.evaluate(armTimer, query);
    await page.getByTestId("omnibox").fill(query);
    await page.getByTestId("omnibox").press("Enter");
    const ms = await page.evaluate(() => window.__measure);
    // Let the background summary finish so that the search is cached.
    await page.waitForTimeout(250);
    return ms;
  }

  const queries = Array.from({ length: RUNS }, (_, i) => `measure query ${i + 1}`);
  // One warm-up search loads the code paths; it is not counted.
  await once("warm up query");
  const fresh = [];
  for (const q of queries) fresh.push(await once(q));
  const cached = [];
  for (const q of queries) cached.push(await once(q));

  const f = (xs) =>
    `median ${median(xs).toFixed(1)} ms (min ${Math.min(...xs).toFixed(1)}, max ${Math.max(...xs).toFixed(1)})`;
  console.log(`Enter → first result painted, ${RUNS} searches: ${f(fresh)}`);
  console.log(`Cached repeat, ${RUNS} searches: ${f(cached)}`);
  console.log(formatSiteSize(siteSize(site)).split("\n")[0]);
  await context.close();
} finally {
  await browser.close();
  await server.close();
  if (temporary) rmSync(temporary, { recursive: true, force: true });
}
