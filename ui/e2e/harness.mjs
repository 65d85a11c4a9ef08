// Shared set-up of the page tests: the built site on a loopback server and Debian's Chromium
// driven by playwright-core (nothing is downloaded). Use it from a test file:
//   const h = harness();                      // registers before/after hooks
//   await h.withPage(async (page) => { ... }, { viewport, init });
import { after, before } from "node:test";
import assert from "node:assert/strict";
import { chromium } from "playwright-core";
import { startStaticServer } from "../scripts/static-server.mjs";

export const CHROMIUM_ARGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
];

export function harness() {
  const site = process.env.TOVREN_E2E_SITE;
  if (!site) throw new Error("TOVREN_E2E_SITE is not set: run these tests with `npm run e2e`");
  const h = { server: null, browser: null };
  before(async () => {
    h.server = await startStaticServer(site);
    h.browser = await chromium.launch({
      executablePath: "/usr/bin/chromium",
      headless: true,
      args: CHROMIUM_ARGS,
    });
  });
  after(async () => {
    await h.browser?.close();
    await h.server?.close();
  });
  /** Runs `fn` in a fresh context; fails on any uncaught page error. */
  h.withPage = async (fn, { viewport = { width: 1280, height: 800 }, init } = {}) => {
    const context = await h.browser.newContext({ viewport });
    if (init) await context.addInitScript(init);
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (e) => errors.push(e));
    try {
      await fn(page, context);
      assert.deepEqual(errors, [], "no uncaught page errors");
    } finally {
      await context.close();
    }
  };
  h.url = (path) => h.server.origin + path;
  return h;
}
