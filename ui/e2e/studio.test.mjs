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
