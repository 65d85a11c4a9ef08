// Page tests in Debian's Chromium against a built site on loopback.
//   npm run e2e              builds the site into a temporary folder first
//   npm run e2e -- <folder>  tests an existing build (for example <build>/out)
// Needs /usr/bin/chromium (Debian package "chromium"); nothing is downloaded.
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const ui = resolve(dirname(fileURLToPath(import.meta.url)), "..");
let site = process.argv[2] ? resolve(process.argv[2]) : "";
let temporary = "";
if (!site) {
  temporary = mkdtempSync(join(tmpdir(), "tovren-site-"));
  site = join(temporary, "out");
  const build = spawnSync(
    "npm",
    ["run", "--silent", "build", "--", "--outDir", site, "--emptyOutDir", "--logLevel", "warn"],
    { cwd: ui, stdio: "inherit" },
  );
  if (build.status !== 0) process.exit(build.status ?? 1);
}
const run = spawnSync(process.execPath, ["--test", "--test-concurrency=1", "e2e/"], {
  cwd: ui,
  stdio: "inherit",
  env: { ...process.env, TOVREN_E2E_SITE: site },
});
if (temporary) rmSync(temporary, { recursive: true, force: true });
process.exit(run.status ?? 1);
