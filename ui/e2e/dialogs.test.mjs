// The shield, import, vault and app-store dialogs inside the browser page, with a stand-in for
// the desktop shell and a mock cloud service. Run through `npm run e2e`.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { harness } from "./harness.mjs";

const h = harness();
const CLOUD = "https://cloud.tovren.invalid";
const FIXTURES = new URL("../../fixtures/real/", import.meta.url);

// The shell's bridge: records every call and answers the dialogs' commands.
const MOCK_SHELL = () => {
  window.__calls = [];
  const answers = {
    get_network_shield_status: {
      trackersBlocked: 17,
      paramsStripped: 4,
      dohQueries: 0,
      activeFilterRules: 95,
      engine: "Tovren Keelstone Wire-Speed Ad & Tracker Shield v4.0",
    },
    resolve_doh_native: {
      ok: true,
      domain: "tovren.com",
      provider: "Quad9 9.9.9.9 Swiss Threat-Blocking DoH",
      latencyMs: 23,
      dnssecAuthenticated: true,
      blockedMalwareOrAd: false,
      answers: [{ name: "tovren.com.", recordType: 1, ttl: 300, data: "203.0.113.7" }],
    },
    detect_installed_browsers: [{ id: "chrome", name: "Google Chrome", bookmarksPath: "/x" }],
    import_browser_bookmarks: [
      {
        title: "Docs",
        url: "https://docs.example/",
        folder: "Bar",
        sourceBrowser: "Google Chrome",
      },
    ],
    get_volatile_arena_status: {
      capacityBytes: 65536,
      usedBytes: 0,
      secretsStored: 0,
      pinnedNonPageable: true,
      lockMechanism: "Win32 VirtualLock (Non-Pageable Physical RAM)",
      zeroizationsCount: 0,
    },
    list_chrome_mv3_extensions: [],
  };
  Object.defineProperty(window, "__TOVREN__", {
    value: Object.freeze({
      invoke(command, args) {
        window.__calls.push([command, JSON.parse(JSON.stringify(args ?? {}))]);
        if (command in answers) return Promise.resolve(answers[command]);
        if (command === "lock_secret_in_ram")
          return Promise.resolve(answers.get_volatile_arena_status);
        if (command.includes("tab_webview") || command === "get_native_telemetry") {
          return Promise.resolve(null);
        }
        return Promise.reject(`Command ${command} not found`);
      },
      on() {
        return () => {};
      },
    }),
  });
};

// A cloud that keeps sync envelopes by vault id; everything else is unreachable.
async function mockCloud(context) {
  const vaults = new Map();
  await context.route(CLOUD + "/**", async (route) => {
    const req = route.request();
    const url = new URL(req.url());
    if (url.pathname === "/api/sync/zuvezadevozuz") {
      if (req.method() === "POST") {
        const e = JSON.parse(req.postData() ?? "{}");
        vaults.set(e.vaultId, { ivBase64: e.ivBase64, ciphertextBase64: e.ciphertextBase64 });
        return route.fulfill({ json: { ok: true } });
      }
      const record = vaults.get(url.searchParams.get("vaultId"));
      return route.fulfill({ json: record ? { ok: true, record } : { ok: false } });
    }
    return route.abort();
  });
  return vaults;
}

async function openBrowser(page, context) {
  await mockCloud(context);
  await page.goto(h.url("/browser"));
  await page.getByTestId("omnibox").waitFor();
}

const calls = (page, command) =>
  page.evaluate((c) => window.__calls.filter(([n]) => n === c).map(([, a]) => a), command);

async function lastPlacement(page) {
  return page.evaluate(() => {
    const p = window.__calls.filter(
      ([n]) => n === "sync_tab_webview" || n === "hide_all_tab_webviews",
    );
    return p.at(-1)?.[0] ?? null;
  });
}

async function openDialog(page, id) {
  await page.keyboard.press("Control+K");
  await page.getByTestId("command-palette").waitFor();
  await page.getByTestId("palette-" + id).click();
  await page.getByTestId(id + "-dialog").waitFor();
}

const withShell = (fn) => h.withPage(fn, { init: MOCK_SHELL });

describe("dialogs", () => {
  it("each dialog opens over a hidden web view, which is placed again on close", async () => {
    await withShell(async (page, context) => {
      await openBrowser(page, context);
      await page.getByTestId("ghost-toggle").click();
      await page.getByTestId("omnibox").fill("https://example.org/");
      await page.getByTestId("omnibox").press("Enter");
      await page.waitForFunction(() => window.__calls.some(([n]) => n === "sync_tab_webview"));
      for (const id of ["shield", "import", "vault", "appstore"]) {
        await openDialog(page, id);
        await page.waitForTimeout(100);
        assert.equal(await lastPlacement(page), "hide_all_tab_webviews", id);
        await page.getByTestId("overlay-close").click();
        await page.waitForFunction(() => {
          const p = window.__calls.filter(
            ([n]) => n === "sync_tab_webview" || n === "hide_all_tab_webviews",
          );
          return p.at(-1)?.[0] === "sync_tab_webview";
        });
      }
    });
  });

  it("the shield shows the counters and a DoH resolution", async () => {
    await withShell(async (page, context) => {
      await openBrowser(page, context);
      await openDialog(page, "shield");
      await page.getByTestId("shield-rules").getByText("95 Networks").waitFor();
      await page.getByTestId("shield-blocked").getByText("17").waitFor();
      await page.getByTestId("doh-form").getByRole("button", { name: "Resolve" }).click();
      const result = page.getByTestId("doh-result");
      await result.getByText("Quad9 9.9.9.9 Swiss Threat-Blocking DoH (23 ms)").waitFor();
      await result.getByText("DNSSEC AD: VERIFIED").waitFor();
      await result.getByText(/203\.0\.113\.7/).waitFor();
      assert.deepEqual((await calls(page, "resolve_doh_native")).at(-1), {
        domain: "tovren.com",
        provider: "quad9",
      });
      assert.equal(
        await page.getByTestId("sanitizer-stripped").textContent(),
        "Stripped Trackers: utm_source, fbclid, gclid",
      );
    });
  });

  it("a password CSV import is stored encrypted and listed again after a reload", async () => {
    await withShell(async (page, context) => {
      await openBrowser(page, context);
      await openDialog(page, "import");
      await page.getByTestId("password-csv").setInputFiles({
        name: "passwords-chrome.csv",
        mimeType: "text/csv",
        buffer: readFileSync(new URL("passwords-chrome.csv", FIXTURES)),
      });
      await page
        .getByTestId("import-notice")
        .getByText(
          "Imported 11 logins from Chrome / Brave / Edge Passwords CSV (0 duplicates skipped) — 100% locally in RAM!",
        )
        .waitFor();
      await page.waitForFunction(() => localStorage.getItem("tovren_encrypted_creds_v31"));

      await page.reload();
      await page.getByTestId("omnibox").waitFor();
      const stored = await page.evaluate(() => localStorage.getItem("tovren_encrypted_creds_v31"));
      assert.ok(stored);
      assert.ok(!stored.includes("ostqxi"), "no user name in clear");
      assert.ok(!stored.includes("SoNEwvU"), "no password in clear");
      assert.ok(!stored.includes("mastodon.social"), "no domain in clear");
      assert.equal(JSON.parse(stored).format, "aes-256-gcm/v1");

      await openDialog(page, "vault");
      await page.getByRole("tab", { name: "🔑 Passkey & Password Vault (11)" }).click();
      assert.equal(await page.getByTestId("vault-entry").count(), 11);
    });
  });

  it("a plain list left by an earlier build is rewritten encrypted", async () => {
    await withShell(async (page, context) => {
      await context.addInitScript(() => {
        if (sessionStorage.getItem("seeded")) return;
        sessionStorage.setItem("seeded", "1");
        localStorage.setItem(
          "tovren_encrypted_creds_v31",
          JSON.stringify([
            {
              id: "cred_1",
              domain: "old.example",
              username: "me",
              secretPassword: "plain-secret",
              passkeyBound: false,
              updatedAt: "",
            },
          ]),
        );
      });
      await openBrowser(page, context);
      await page.waitForFunction(
        () => !localStorage.getItem("tovren_encrypted_creds_v31")?.includes("plain-secret"),
      );
      await openDialog(page, "vault");
      await page.getByRole("tab", { name: "🔑 Passkey & Password Vault (1)" }).click();
      await page.getByTestId("vault-entry").getByText("old.example").waitFor();
    });
  });

  it("the vault uploads and restores through the cloud; a short phrase sends nothing", async () => {
    await withShell(async (page, context) => {
      await openBrowser(page, context);
      await openDialog(page, "vault");
      const phrase = page.locator("#vault-phrase");
      await phrase.fill("atlas amber aurora beacon beryl");
      await page.getByRole("button", { name: "Encrypt & Upload Vault" }).click();
      await page
        .getByTestId("vault-notice")
        .getByText("Generate or enter your 12-word Zuvezadevozuz recovery phrase first.")
        .waitFor();

      await page.getByRole("button", { name: "Generate 12-Word Key" }).click();
      await page
        .getByTestId("vault-notice")
        .getByText("Generated 12-word Keelstone Sync Key and pinned it in non-pageable RAM.")
        .waitFor();
      const words = (await phrase.inputValue()).split(" ");
      assert.equal(words.length, 12);
      assert.equal(
        await page.evaluate(() => sessionStorage.getItem("tovren_zuvezadevozuz_phrase_mem")),
        words.join(" "),
      );
      assert.equal((await calls(page, "lock_secret_in_ram"))[0].key, "zuvezadevozuz_sync_phrase");

      await page.getByRole("button", { name: "Encrypt & Upload Vault" }).click();
      await page
        .getByTestId("vault-notice")
        .getByText("Zero-Knowledge AES-256-GCM Vault synced! (0 bookmarks, 0 tabs, 0 logins)")
        .waitFor({ timeout: 15000 });
      await page.getByRole("button", { name: "Download & Decrypt Vault" }).click();
      await page
        .getByTestId("vault-notice")
        .getByText("Decrypted & restored 0 bookmarks, 0 tabs & 0 vault logins!")
        .waitFor({ timeout: 15000 });
    });
  });

  it("outside the desktop program the app store registers an uploaded manifest", async () => {
    await h.withPage(async (page, context) => {
      await openBrowser(page, context);
      await openDialog(page, "appstore");
      await page.getByRole("switch", { name: "Auto-Ghost Untrusted Apps" }).check();
      assert.equal(
        JSON.parse(await page.evaluate(() => localStorage.getItem("tovren_native_extensions_v33")))
          .autoGhostUntrusted,
        true,
      );
      await page.getByRole("tab", { name: "Chrome MV3 Loader" }).click();
      // A chosen folder, as the engine's folder picker hands it over.
      const folder = join(mkdtempSync(join(tmpdir(), "tovren-ext-")), "reading-time");
      mkdirSync(folder);
      copyFileSync(
        new URL("chrome-ext-mv3-content-scripts-js.manifest.json", FIXTURES),
        join(folder, "manifest.json"),
      );
      await page.getByTestId("manifest-upload").setInputFiles(folder);
      await page
        .getByTestId("appstore-notice")
        .getByText('Registered Chrome MV3 "Reading time" v1.0 (0 permissions audited)!')
        .waitFor();
      const stored = JSON.parse(
        await page.evaluate(() => localStorage.getItem("tovren_web_mv3_exts_v4")),
      );
      assert.equal(stored.length, 1);
      assert.equal(stored[0].folderPath, "reading-time");
      assert.equal(stored[0].matchPatterns.length, 2);
      await page.getByTestId("mv3-entry").getByRole("button", { name: "Remove" }).click();
      assert.equal(await page.getByTestId("mv3-entry").count(), 0);
      assert.equal(await page.evaluate(() => localStorage.getItem("tovren_web_mv3_exts_v4")), "[]");
      rmSync(dirname(folder), { recursive: true, force: true });
    });
  });

  it("the shield's duress section changes the code, and the code destroys logins and their key", async () => {
    await withShell(async (page, context) => {
      await openBrowser(page, context);
      await openDialog(page, "import");
      await page.getByTestId("password-csv").setInputFiles({
        name: "passwords-firefox.csv",
        mimeType: "text/csv",
        buffer: readFileSync(new URL("passwords-firefox.csv", FIXTURES)),
      });
      await page
        .getByTestId("import-notice")
        .getByText(/^Imported 11 logins/)
        .waitFor();
      await page.waitForFunction(() => localStorage.getItem("tovren_encrypted_creds_v31"));
      const keyStored = () =>
        page.evaluate(
          () =>
            new Promise((resolve) => {
              const open = indexedDB.open("tovren-vault", 1);
              open.onsuccess = () => {
                const get = open.result.transaction("keys").objectStore("keys").get("credentials");
                get.onsuccess = () => {
                  resolve(get.result instanceof CryptoKey);
                  open.result.close();
                };
              };
            }),
        );
      assert.equal(await keyStored(), true);
      await page.getByTestId("overlay-close").click();

      await openDialog(page, "shield");
      await page.getByRole("tab", { name: "Counter-Intel" }).click();
      await page.getByTestId("duress-code").getByText("7391").waitFor();
      await page.getByLabel("New duress code").fill("2468");
      await page.getByRole("button", { name: "Change Duress Code" }).click();
      await page.getByTestId("duress-code").getByText("2468").waitFor();
      await page.getByPlaceholder("Enter Duress PIN...").fill("7391");
      await page.getByRole("button", { name: "Simulate Duress Decoy Trigger" }).click();
      await page.getByText("❌ Invalid duress PIN. Nothing was triggered.").waitFor();
      await page.getByPlaceholder("Enter Duress PIN...").fill("2468");
      await page.getByRole("button", { name: "Simulate Duress Decoy Trigger" }).click();
      await page
        .getByText(
          "✅ Covert Duress Protocol Activated. Keys scrubbed. Transitioning to NASA Decoy...",
        )
        .waitFor();
      await page.getByTestId("shield-dialog").waitFor({ state: "detached" });
      await page.getByText("NASA Astrophysics Directorate").first().waitFor();
      await page.waitForFunction(() => !localStorage.getItem("tovren_encrypted_creds_v31"));
      assert.equal(await keyStored(), false);
    });
  });
});
