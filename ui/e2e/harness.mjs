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

// A stand-in for the desktop shell's bridge object, for `init`: records every call as
// [command, args] in window.__calls; answers what window.__answer(command, args) returns when
// that is not undefined (a test defines it in an init script of its own), else null to the tab
// web-view commands, and refuses the rest as the shell refuses an unknown command;
// window.__emit(name, data) sends a native event to the page.
export const RECORDING_SHELL = () => {
  window.__calls = [];
  window.__handlers = {};
  window.__emit = (name, data) => {
    for (const f of window.__handlers[name] ?? []) f(data);
  };
  Object.defineProperty(window, "__TOVREN__", {
    value: Object.freeze({
      invoke(command, args) {
        window.__calls.push([command, JSON.parse(JSON.stringify(args ?? {}))]);
        const answer = window.__answer?.(command, args);
        if (answer !== undefined) return Promise.resolve(answer);
        if (command.includes("tab_webview")) return Promise.resolve(null);
        return Promise.reject(`Command ${command} not found`);
      },
      on(name, handler) {
        (window.__handlers[name] ??= []).push(handler);
        return () => {
          window.__handlers[name] = window.__handlers[name].filter((f) => f !== handler);
        };
      },
    }),
  });
};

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
  /** Runs `fn` in a fresh context (`init`: one init script or a list); fails on any uncaught page error. */
  h.withPage = async (fn, { viewport = { width: 1280, height: 800 }, init } = {}) => {
    const context = await h.browser.newContext({ viewport });
    for (const script of [init].flat()) if (script) await context.addInitScript(script);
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
