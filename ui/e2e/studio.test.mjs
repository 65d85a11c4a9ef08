// The admin and profile pages in a real browser, the cloud administration service mocked.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { harness } from "./harness.mjs";

const h = harness();

const DOSSIER = {
  cookedSecrets: [
    { codename: "KS-1", status: "ARMED", title: "First secret", codeRef: "a.ts", summary: "s" },
  ],
  layers: [],
  ecosystemApps: [
    { name: "Relay", location: "/srv/relay", role: "edge", liveUrl: "https://relay.example" },
  ],
};

// Answers the admin endpoints from `answers` ("METHOD path" → {status, body}) and records them.
async function mockVault(page, answers) {
  const seen = [];
  await page.route("**/api/admin/**", async (route) => {
    const req = route.request();
    const key = `${req.method()} ${new URL(req.url()).pathname}`;
    seen.push({ key, body: req.postData(), auth: req.headers().authorization ?? null });
    const a = answers[key] ?? { status: 404, body: {} };
    await route.fulfill({
      status: a.status ?? 200,
      contentType: "application/json",
      body: JSON.stringify(a.body ?? {}),
    });
  });
  return seen;
}

describe("admin page", () => {
  it("sends nothing for a passkey of spaces and stays locked on a rejected token", async () => {
    await h.withPage(async (page) => {
      await page.addInitScript(() => sessionStorage.setItem("__tovren_owner_token_mem", "stale"));
      const seen = await mockVault(page, {
        "GET /api/admin/vault": { status: 401, body: { authenticated: false } },
        "POST /api/admin/vault": { status: 401, body: { authenticated: false } },
      });
      await page.goto(h.url("/admin"));
      const form = page.getByTestId("admin-lock-form");
      await form.waitFor();
      assert.equal(await page.getByRole("alert").count(), 0, "no error for a stale token");
      assert.equal(seen[0].auth, "Bearer stale");
      await page.getByPlaceholder("Enter private owner passkey...").fill("    ");
      await page.getByRole("button", { name: "Unlock Vault" }).click();
      await page.waitForTimeout(200);
      assert.deepEqual(
        seen.map((s) => s.key),
        ["GET /api/admin/vault"],
        "no passkey request",
      );
      await page.getByPlaceholder("Enter private owner passkey...").fill(" wrong ");
      await page.getByRole("button", { name: "Unlock Vault" }).click();
      await page.getByRole("alert").getByText("Owner clearance rejected.").waitFor();
      assert.equal(seen.at(-1).body, JSON.stringify({ passkey: "wrong" }));
      await form.waitFor();
    });
  });

  it("opens the vault on an accepted passkey and locks it again", async () => {
    await h.withPage(async (page) => {
      const seen = await mockVault(page, {
        "GET /api/admin/vault": { status: 401, body: {} },
        "POST /api/admin/vault": {
          body: { authenticated: true, sessionToken: "tok", dossier: DOSSIER },
        },
        "GET /api/admin/kids-events": { body: { events: [] } },
        "DELETE /api/admin/vault": { body: {} },
      });
      await page.goto(h.url("/admin"));
      await page.getByPlaceholder("Enter private owner passkey...").fill("owner");
      await page.keyboard.press("Enter");
      await page.getByText("First secret").waitFor();
      await page.getByRole("tab", { name: "Tovren Kids Safety Log (0)" }).click();
      await page.getByText("Zero unsafe queries recorded in Owner Safety Vault").waitFor();
      assert.equal(
        await page.evaluate(() => sessionStorage.getItem("__tovren_owner_token_mem")),
        "tok",
      );
      await page.getByRole("button", { name: "Lock Vault" }).click();
      await page.getByTestId("admin-lock-form").waitFor();
      assert.equal(
        await page.evaluate(() => sessionStorage.getItem("__tovren_owner_token_mem")),
        null,
      );
      assert.ok(seen.some((s) => s.key === "DELETE /api/admin/vault"));
    });
  });
});

describe("profile page", () => {
  it("shows the local profile and wallet and toasts preference changes", async () => {
    await h.withPage(async (page) => {
      await page.goto(h.url("/profile"));
      await page.getByText("Total Earned (USD):").waitFor();
      await page.getByText("$100.00").waitFor();
      await page.getByRole("switch", { name: "Enable Ads & Earn" }).click();
      await page.getByText("Ads are now enabled.").waitFor();
      await page.getByRole("button", { name: "Manage Privacy" }).click();
      await page
        .getByRole("dialog", { name: "Manage Privacy" })
        .getByRole("button", { name: "Close" })
        .click();
      assert.equal(await page.getByRole("dialog").count(), 0);
    });
  });
});

// A JPEG drawn by the page's own encoder, with an Exif APP1 segment (camera make, GPS IFD)
// spliced in after the start-of-image marker, as a camera writes it.
async function jpegWithExif(page, width, height) {
  const base = await page.evaluate(
    async ([w, h]) => {
      const c = document.createElement("canvas");
      c.width = w;
      c.height = h;
      const ctx = c.getContext("2d");
      ctx.fillStyle = "#3a7";
      ctx.fillRect(0, 0, w, h);
      const blob = await new Promise((r) => c.toBlob(r, "image/jpeg", 0.9));
      return [...new Uint8Array(await blob.arrayBuffer())];
    },
    [width, height],
  );
  const exif = Buffer.concat([
    Buffer.from("Exif\0\0MM\0*\0\0\0\x08\0\x02", "latin1"),
    Buffer.from([0x01, 0x0f, 0, 2, 0, 0, 0, 6, 0, 0, 0, 0x26]),
    Buffer.from([0x88, 0x25, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0x40]),
    Buffer.from("\0\0\0\0Canon\0", "latin1"),
  ]);
  const length = exif.length + 2;
  const app1 = Buffer.concat([Buffer.from([0xff, 0xe1, length >> 8, length & 0xff]), exif]);
  const bytes = Buffer.from(base);
  return Buffer.concat([bytes.subarray(0, 2), app1, bytes.subarray(2)]);
}

describe("studio", () => {
  it("cleans a JPEG with Exif into a copy without APP1 at the asked width", async () => {
    await h.withPage(async (page) => {
      await page.goto(h.url("/"));
      await page.getByTestId("browser-page").waitFor();
      await page.keyboard.press("Control+Shift+S");
      await page.getByTestId("studio").waitFor();
      const jpeg = await jpegWithExif(page, 1200, 800);
      await page
        .getByLabel("Choose image")
        .setInputFiles({ name: "photo.jpg", mimeType: "image/jpeg", buffer: jpeg });
      const report = page.getByTestId("metadata-report");
      await report.getByText("Canon").waitFor();
      assert.match(await report.innerText(), /GPS position hint\s+found/);
      await page.getByRole("combobox").selectOption("image/jpeg");
      await page.getByLabel("Maximum width").fill("600");
      await page.getByRole("button", { name: "Clean Image" }).click();
      const cleaned = page.getByTestId("cleaned-image");
      await cleaned.getByText("600×400").waitFor();
      const out = await cleaned.getByRole("img").getAttribute("src");
      const bytes = Buffer.from(out.split(",")[1], "base64");
      assert.equal(bytes[0], 0xff);
      assert.equal(bytes[1], 0xd8);
      let hasApp1 = false;
      for (let i = 2; i + 3 < bytes.length && bytes[i] === 0xff && bytes[i + 1] !== 0xda;) {
        if (bytes[i + 1] === 0xe1) hasApp1 = true;
        i += 2 + ((bytes[i + 2] << 8) | bytes[i + 3]);
      }
      assert.equal(hasApp1, false, "the clean copy carries no APP1 segment");
    });
  });
});

describe("media dock", () => {
  it("never counts below 0:00 and plays one sound at a time", async () => {
    await h.withPage(async (page) => {
      await page.clock.install();
      await page.goto(h.url("/"));
      await page.getByTestId("browser-page").waitFor();
      await page.keyboard.press("Alt+M");
      const dock = page.getByTestId("media-dock");
      await dock.waitFor();
      await dock.getByRole("button", { name: "Start" }).click();
      await page.clock.runFor(1_600_000);
      assert.equal(await dock.getByTestId("focus-timer").innerText(), "0:00");
      const brown = dock.getByRole("button", { name: "🏜️ Sahara Deep Brown Noise" });
      const calm = dock.getByRole("button", { name: "✨ 528 Hz Harmonic Calm" });
      await brown.click();
      await dock.getByText("LIVE SYNTH").waitFor();
      await calm.click();
      assert.equal(await brown.getAttribute("aria-pressed"), "false");
      assert.equal(await calm.getAttribute("aria-pressed"), "true");
      await calm.click();
      assert.equal(await dock.getByText("LIVE SYNTH").count(), 0);
    });
  });
});
