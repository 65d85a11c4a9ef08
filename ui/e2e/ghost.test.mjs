// The "/ghost" page and its ghost view in a real browser, with the cloud gateway and the
// desktop shell's bridge played by the test. Run through `npm run e2e`.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { chromium } from "playwright-core";
import { startStaticServer } from "../scripts/static-server.mjs";

const SITE = process.env.TOVREN_E2E_SITE;
if (!SITE) throw new Error("TOVREN_E2E_SITE is not set: run these tests with `npm run e2e`");

const GATEWAY = "https://cloud.tovren.invalid/api/security/ghost-isolate";
const A = "https://news.example.org/story";
const B = "https://other.example.net/next";

let server;
let browser;

before(async () => {
  server = await startStaticServer(SITE);
  browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
    ],
  });
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// A desktop shell whose `ghost_fetch_raw` answers from `pages` (address → html); every call is
// recorded in window.__calls. Pages can be added later through window.__pages.
function mockShell(pages) {
  window.__calls = [];
  window.__pages = pages;
  Object.defineProperty(window, "__TOVREN__", {
    value: Object.freeze({
      invoke(command, args) {
        window.__calls.push([command, args]);
        if (command === "ghost_fetch_raw") {
          const html = window.__pages[args.url];
          if (html === undefined)
            return Promise.reject("Ghost fetch failed: Could not resolve host");
          return Promise.resolve({ finalUrl: args.url, html, cookiesDropped: 2, latencyMs: 41 });
        }
        return Promise.reject(`Command ${command} not found`);
      },
    }),
  });
}

// A gateway document as the cloud would send it.
function gatewayDocument(url, extra = {}) {
  return {
    targetUrl: url,
    finalUrl: url,
    domain: new URL(url).hostname,
    title: "Gateway copy of " + url,
    siteDescription: "Served whole by the gateway",
    readingTime: "1 min read",
    wordCount: 12,
    blocks: [{ type: "p", text: "The gateway's first paragraph for " + url }],
    images: [],
    links: [{ href: B, label: "Follow to the other page", isExternal: true }],
    metrics: {
      scriptsDisarmed: 5,
      framesAndObjectsPurged: 1,
      formsNeutralized: 1,
      cookiesDropped: 3,
      trollAndAdWidgetsStripped: 2,
      inlineHandlersScrubbed: 4,
      rawBytes: 1000,
      latencyMs: 77,
    },
    audit: {
      phishing: { threatLevel: "STANDARD_SECURE", threatVectors: [] },
      scamAndRageBaitFlags: [],
      overallSafetyPosture: "CLEAN_DISARMED",
    },
    isolatedVia: "Cloud gateway engine",
    ...extra,
  };
}

async function withPage(fn, { shell = null } = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  // Nothing in these tests may reach the internet: only the site and the routes set below.
  await context.route(/^https?:\/\/(?!127\.0\.0\.1)/, (route) => route.abort());
  if (shell) await context.addInitScript(mockShell, shell);
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e));
  try {
    await fn(page, context);
    assert.deepEqual(errors, [], "no uncaught page errors");
  } finally {
    await context.close();
  }
}

const ghostUrl = (u) => server.origin + "/ghost?u=" + encodeURIComponent(u);
const text = (page, t) => page.getByText(t, { exact: true });

describe("ghost page screens", () => {
  it("shows the loading screen while the gateway works, then the document", async () => {
    await withPage(async (page) => {
      let release;
      const held = new Promise((r) => (release = r));
      await page.route(GATEWAY, async (route) => {
        await held;
        await route.fulfill({ json: { ok: true, isolated: gatewayDocument(A) } });
      });
      await page.goto(ghostUrl(A));
      await text(page, "DISARMED BY TOVREN AIR-GAP GHOST PROTOCOL").waitFor();
      await text(page, "100% Scripts, Cookies & Trackers Stripped • Home IP Cloaked").waitFor();
      await text(page, "SECRET #2 • AIR-GAP GHOST PROTOCOL ENGAGED").waitFor();
      await text(
        page,
        `Fetching ${A} inside remote VPS sandbox, cloaking your IP, and stripping 100% of scripts, cookies & trackers...`,
      ).waitFor();
      release();
      await page.locator('[data-testid="ghost-document"]').waitFor();
      await text(page, "Gateway copy of " + A).waitFor();
      await text(page, "AIR-GAP GHOST ISOLATED • ZERO JS EXECUTED").waitFor();
      await text(page, "IP CLOAKED VIA VPS • 77 ms").waitFor();
      await text(page, "Cloud gateway engine").waitFor();
      await text(page, "news.example.org • 1 min read • 12 words").waitFor();
      const counters = await page.locator('[data-testid="ghost-counters"] > div').allInnerTexts();
      assert.deepEqual(
        counters.map((c) => c.replace(/\s+/g, " ").trim()),
        ["5 Scripts Stripped", "3 Cookies Dropped", "2 Frames/Forms", "6 Trackers/Events"],
      );
      assert.equal(await page.getByText("DECEPTION VECTORS NEUTRALIZED").count(), 0);
      assert.equal(
        await page.locator('[data-testid="ghost-banner"]').getAttribute("data-posture"),
        "CLEAN_DISARMED",
      );
      // The header's links.
      assert.equal(await page.getByText("Open Full Browser").getAttribute("href"), "/browser");
      assert.equal(await page.getByText("Get Free 2.7 MB App").getAttribute("href"), "/#downloads");
    });
  });

  it("shows a high-risk document's findings and the threat brief", async () => {
    await withPage(async (page) => {
      let briefs = 0;
      await page.route(GATEWAY, async (route) => {
        const asked = route.request().postDataJSON();
        if (asked.aiAudit) briefs++;
        const audit = {
          phishing: { threatLevel: "CRITICAL_PHISHING", threatVectors: ["Raw IP host"] },
          scamAndRageBaitFlags: ["Rage-Bait / Clickbait Manipulation"],
          overallSafetyPosture: "HIGH_RISK_CONTAINED",
          ...(asked.aiAudit ? { aiExecutiveVerdict: "Credential bait; do not sign in." } : {}),
        };
        if (asked.aiAudit) await new Promise((r) => setTimeout(r, 300));
        await route.fulfill({ json: { ok: true, isolated: gatewayDocument(A, { audit }) } });
      });
      await page.goto(ghostUrl(A));
      await text(page, "DECEPTION VECTORS NEUTRALIZED").waitFor();
      await text(page, "Counter-Intelligence Heuristics Flagged Contained Content:").waitFor();
      const findings = await page.locator('[data-testid="ghost-findings"] li').allInnerTexts();
      assert.deepEqual(findings, ["Raw IP host", "Rage-Bait / Clickbait Manipulation"]);
      assert.equal(await page.getByText("Gemini 2.5 Air-Gap Threat & Integrity Brief").count(), 0);

      const brief = page.getByRole("button", { name: "AI Threat Brief" });
      await brief.click();
      // The document stays while the brief runs; the button waits.
      assert.equal(await brief.isDisabled(), true);
      await page.locator('[data-testid="ghost-document"]').waitFor();
      await text(page, "Gemini 2.5 Air-Gap Threat & Integrity Brief").waitFor();
      await text(page, "Credential bait; do not sign in.").waitFor();
      assert.equal(await brief.isDisabled(), false);
      assert.equal(briefs, 1);
    });
  });

  it("shows the failure screen and retries", async () => {
    await withPage(async (page) => {
      let up = false;
      await page.route(GATEWAY, (route) =>
        up
          ? route.fulfill({ json: { ok: true, isolated: gatewayDocument(A) } })
          : route.abort("connectionrefused"),
      );
      await page.goto(ghostUrl(A));
      await text(page, "Air-Gap Ghost Container Blocked or Timed Out").waitFor();
      await text(page, "Unable to reach Air-Gap Ghost isolation gateway.").waitFor();
      // The page alone has no standard frame to switch to.
      assert.equal(await page.getByText("Switch to Standard Frame").count(), 0);
      up = true;
      await page.getByRole("button", { name: "Retry Ghost Isolation" }).click();
      await text(page, "Gateway copy of " + A).waitFor();
    });
  });

  it("gives up on a gateway that never answers", async () => {
    await withPage(async (page) => {
      await page.route(GATEWAY, () => {}); // never fulfilled
      await page.goto(ghostUrl(A));
      await text(page, "SECRET #2 • AIR-GAP GHOST PROTOCOL ENGAGED").waitFor();
      await text(page, "Unable to reach Air-Gap Ghost isolation gateway.").waitFor({
        timeout: 15000,
      });
    });
  });
});

describe("following links and the page address", () => {
  it("replaces the document for a link followed inside, keeping the page address", async () => {
    await withPage(async (page) => {
      const asked = [];
      await page.route(GATEWAY, (route) => {
        const { url } = route.request().postDataJSON();
        asked.push(url);
        return route.fulfill({ json: { ok: true, isolated: gatewayDocument(url) } });
      });
      await page.goto(ghostUrl(A));
      await page.getByRole("button", { name: "Follow to the other page" }).click();
      await text(page, "Gateway copy of " + B).waitFor();
      assert.equal(await page.getByText("Gateway copy of " + A).count(), 0);
      assert.equal(page.url(), ghostUrl(A));
      assert.deepEqual(asked, [A, B]);
    });
  });

  it('follows later changes of "u"', async () => {
    await withPage(async (page) => {
      await page.route(GATEWAY, (route) => {
        const { url } = route.request().postDataJSON();
        return route.fulfill({ json: { ok: true, isolated: gatewayDocument(url) } });
      });
      await page.goto(ghostUrl(A));
      await text(page, "Gateway copy of " + A).waitFor();
      await page.evaluate((b) => history.pushState({}, "", "/ghost?u=" + encodeURIComponent(b)), B);
      await text(page, "Gateway copy of " + B).waitFor();
      await page.goBack();
      await text(page, "Gateway copy of " + A).waitFor();
    });
  });

  it("copies the clean link: page origin, /ghost?u= and the encoded final address", async () => {
    await withPage(async (page, context) => {
      await context.grantPermissions(["clipboard-read", "clipboard-write"], {
        origin: server.origin,
      });
      const final = "https://news.example.org/story?id=7&lang=en#top";
      await page.route(GATEWAY, (route) =>
        route.fulfill({ json: { ok: true, isolated: gatewayDocument(final, { targetUrl: A }) } }),
      );
      await page.goto(ghostUrl(A));
      await page.getByRole("button", { name: "Share Clean Ghost Link" }).click();
      await text(page, "Clean Link Copied!").waitFor();
      const copied = await page.evaluate(() => navigator.clipboard.readText());
      assert.equal(copied, server.origin + "/ghost?u=" + encodeURIComponent(final));
      // The notice goes after 2.5 s.
      await page.getByRole("button", { name: "Share Clean Ghost Link" }).waitFor({ timeout: 5000 });

      await page.getByRole("button", { name: "Share Clean Link" }).click();
      assert.equal(
        await page.evaluate(() => navigator.clipboard.readText()),
        server.origin + "/ghost?u=" + encodeURIComponent(A),
      );
    });
  });
});

describe("inside the desktop shell", () => {
  const HOSTILE = [
    "<html><head><title>Hostile &amp; page</title>",
    "<script>window.__ran = (window.__ran || 0) + 1; document.title = 'owned'</script></head>",
    "<body onload=\"window.__ran = 'onload'\">",
    "<img src=x onerror=\"window.__ran = 'onerror'\">",
    '<img src="https://news.example.org/photo.jpg" onload="window.__ran = \'img\'" alt="A photo">',
    "<p>&lt;img src=x onerror=window.__ran=9&gt; is shown as text in this paragraph.</p>",
    '<p>A <a href="/about">link inside a paragraph</a> of the hostile article text.</p>',
    '<a href="javascript:window.__ran=5">Run this script</a>',
    '<a href="/next">Next hostile page</a>',
    "<iframe srcdoc=\"<script>parent.__ran='frame'</script>\"></iframe>",
    "</body></html>",
  ].join("");

  it("disarms the native fetch: nothing of the page runs or becomes markup", async () => {
    await withPage(
      async (page) => {
        await page.route(GATEWAY, (route) => route.abort("connectionrefused"));
        await page.goto(ghostUrl(A));
        await text(page, "Hostile & page").waitFor();
        await text(
          page,
          "<img src=x onerror=window.__ran=9> is shown as text in this paragraph.",
        ).waitFor();
        await page.waitForTimeout(500); // give any stray handler its chance
        const seen = await page.evaluate(() => ({
          ran: window.__ran ?? null,
          title: document.title,
          scripts: [...document.scripts].filter((s) => !s.src.includes("/_assets/")).length,
          handlers: [...document.querySelectorAll("*")].filter((el) =>
            [...el.attributes].some((a) => /^on/i.test(a.name)),
          ).length,
          frames: document.querySelectorAll("iframe").length,
          images: [...document.querySelectorAll('[data-testid="ghost-document"] img')].map((i) => [
            i.getAttribute("src"),
            i.referrerPolicy,
          ]),
          links: [...document.querySelectorAll('[data-testid="ghost-links"] button')].map(
            (b) => b.textContent,
          ),
          calls: window.__calls,
        }));
        assert.equal(seen.ran, null, "no script or handler of the page ran");
        assert.notEqual(seen.title, "owned");
        assert.equal(seen.handlers, 0, "no inline handler reached the DOM");
        assert.equal(seen.frames, 0);
        assert.deepEqual(seen.images, [
          ["https://news.example.org/x", "no-referrer"],
          ["https://news.example.org/photo.jpg", "no-referrer"],
        ]);
        assert.deepEqual(seen.links, ["link inside a paragraph", "Next hostile page"]);
        assert.deepEqual(seen.calls, [["ghost_fetch_raw", { url: A }]]);
        await text(page, "Tovren Local Zero-Cookie Content-Disarm Engine").waitFor();
        await text(page, "IP CLOAKED VIA VPS • 41 ms").waitFor();

        // A link followed inside goes through the native fetch again.
        await page.getByRole("button", { name: "Next hostile page" }).click();
        await text(page, "Air-Gap Ghost Container Blocked or Timed Out").waitFor();
        await text(page, "Ghost fetch failed: Could not resolve host").waitFor();
        const last = await page.evaluate(() => window.__calls.at(-1));
        assert.deepEqual(last, ["ghost_fetch_raw", { url: "https://news.example.org/next" }]);
      },
      { shell: { [A]: HOSTILE } },
    );
  });

  it("says so when the page is made only of scripts", async () => {
    await withPage(
      async (page) => {
        await page.route(GATEWAY, (route) => route.abort("connectionrefused"));
        await page.goto(ghostUrl(A));
        await text(
          page,
          "This destination relies exclusively on client-side scripts with zero static document text. All scripts were blocked by Air-Gap Ghost Protocol.",
        ).waitFor();
        await text(page, "news.example.org").waitFor();
      },
      {
        shell: { [A]: "<script>document.write('<p>hi</p>')</script><script src=app.js></script>" },
      },
    );
  });
});
