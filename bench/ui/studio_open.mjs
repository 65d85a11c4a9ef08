// Time to open the studio dialog in headless Chromium: from the shortcut's key event to the
// frame that shows its tabs, median over repeated openings, against opening the cookie vault (a
// small dialog through the same overlay path) in the same run.
//   node bench/ui/studio_open.mjs [SITE_DIR] [RUNS]
// SITE_DIR defaults to a fresh build of ui/ in a temporary folder.
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const ui = join(root, "ui");
const require = createRequire(join(ui, "package.json"));
const { chromium } = require("playwright-core");
const { startStaticServer } = await import(
  join(ui, "scripts/static-server.mjs")
);
const { CHROMIUM_ARGS } = await import(join(ui, "e2e/harness.mjs"));

let site = process.argv[2] ? resolve(process.argv[2]) : "";
const runs = Number(process.argv[3] ?? 20);
let temporary = "";
if (!site) {
  temporary = mkdtempSync(join(tmpdir(), "tovren-bench-site-"));
  site = join(temporary, "out");
  const b = spawnSync(
    "npm",
    ["run", "--silent", "build", "--", "--outDir", site, "--logLevel", "warn"],
    {
      cwd: ui,
      stdio: "inherit",
    },
  );
  if (b.status !== 0) process.exit(b.status ?? 1);
}

const server = await startStaticServer(site);
const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  headless: true,
  args: CHROMIUM_ARGS,
});
const page = await browser.newPage({ viewport: { width: 1380, height: 880 } });
await page.goto(server.origin + "/");
await page.getByTestId("browser-page").waitFor();
// A person opens the studio some time after the page appears: let the page settle first.
await page.waitForTimeout(3000);

// Clicks a toolbar button inside the page and resolves at the first frame that shows the
// dialog's element, measured with the page's own clock.
async function timeOpen(button, selector) {
  const ms = await page.evaluate(
    ([btn, sel]) =>
      new Promise((done) => {
        const t0 = performance.now();
        const check = () =>
          document.querySelector(sel)
            ? done(performance.now() - t0)
            : requestAnimationFrame(check);
        document.querySelector(`[data-testid="${btn}"]`).click();
        requestAnimationFrame(check);
      }),
    [button, selector],
  );
  await page
    .getByRole("dialog")
    .getByRole("button", { name: "Close", exact: true })
    .click();
  await page.waitForFunction((sel) => !document.querySelector(sel), selector);
  return ms;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const studio = [];
const baseline = [];
for (let i = 0; i < runs; i++) {
  studio.push(await timeOpen("toolbar-studio", '[data-testid="studio"]'));
  baseline.push(
    await timeOpen("toolbar-cookies", '[data-testid="cookie-vault"]'),
  );
}
await browser.close();
await server.close();
if (temporary) rmSync(temporary, { recursive: true, force: true });

const s = median(studio);
const b = median(baseline);
console.log(
  `studio dialog open: median ${s.toFixed(1)} ms over ${runs} (goal <= 100 ms; first ${studio[0].toFixed(1)} ms)`,
);
console.log(
  `cookie vault open: median ${b.toFixed(1)} ms; ratio studio / cookie vault ${(s / b).toFixed(2)}`,
);
