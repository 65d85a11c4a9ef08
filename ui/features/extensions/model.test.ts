import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import {
  appOpening,
  DEFAULT_SWITCHES,
  INVALID_MANIFEST,
  pickManifest,
  putFirst,
  readCatalogue,
  readSwitches,
  recordFromManifest,
} from "./model";

const manifest = (name: string) =>
  readFileSync(new URL(`../../../fixtures/real/${name}`, import.meta.url), "utf8");

describe("extension switches", () => {
  it.each<[string, string | null, Partial<typeof DEFAULT_SWITCHES>]>([
    ["nothing stored", null, {}],
    [
      "stored values override key by key",
      '{"autoGhostUntrusted":true,"liveTickerBar":false}',
      { autoGhostUntrusted: true, liveTickerBar: false },
    ],
    ["wrong types and unknown keys are ignored", '{"adTrackerShield":"no","extra":true}', {}],
    ["not JSON", "{", {}],
  ])("%s", (_why, raw, changed) => {
    expect(readSwitches(raw)).toEqual({ ...DEFAULT_SWITCHES, ...changed });
  });
});

describe("manifest upload", () => {
  it("reads a real MV3 manifest with content scripts", () => {
    const r = recordFromManifest(
      manifest("chrome-ext-mv3-content-scripts-js.manifest.json"),
      "manifest.json",
      "reading-time/manifest.json",
      1000,
    );
    if (!r.ok) throw new Error(r.notice);
    expect(r.record).toMatchObject({
      id: "mv3_web_1000",
      manifestVersion: 3,
      folderPath: "reading-time",
      enabled: true,
    });
    expect(r.record.matchPatterns.length).toBeGreaterThan(0);
    expect(r.notice).toBe(
      `Registered Chrome MV3 "${r.record.name}" v${r.record.version} (${r.record.permissions.length} permissions audited)!`,
    );
  });

  it("an MV2 manifest keeps its version and host permissions", () => {
    const r = recordFromManifest(
      manifest("chrome-ext-mv2-content-scripts.manifest.json"),
      "manifest.json",
      "",
      1,
    );
    if (!r.ok) throw new Error(r.notice);
    expect(r.record.manifestVersion).toBe(2);
    expect(r.record.folderPath).toBe("manifest.json");
    expect(r.notice.startsWith("Registered Chrome MV2 ")).toBe(true);
  });

  it("fills the defaults of a bare manifest", () => {
    const r = recordFromManifest("{}", "m.json", "", 5);
    expect(r.ok && r.record).toMatchObject({
      name: "Unpacked Chrome Extension",
      version: "1.0.0",
      description: "Verified Chrome Manifest V3 bundle.",
      manifestVersion: 3,
      permissions: [],
      matchPatterns: [],
    });
  });

  it.each(["not json", "[1,2]", "null"])("refuses %j", (text) => {
    expect(recordFromManifest(text, "manifest.json", "", 1)).toEqual({
      ok: false,
      notice: INVALID_MANIFEST,
    });
  });

  it("prefers manifest.json among the chosen files", () => {
    expect(pickManifest([{ name: "a.js" }, { name: "manifest.json" }])?.name).toBe("manifest.json");
    expect(pickManifest([{ name: "a.js" }])?.name).toBe("a.js");
  });

  it("a record replaces the one with the same name and goes first", () => {
    const rec = (id: string, name: string) => ({
      id,
      name,
      version: "",
      description: "",
      manifestVersion: 3,
      folderPath: "",
      permissions: [],
      matchPatterns: [],
      enabled: true,
    });
    const list = [rec("1", "A"), rec("2", "B")];
    expect(putFirst(list, rec("3", "B"), (a, b) => a.name === b.name).map((e) => e.id)).toEqual([
      "3",
      "1",
    ]);
  });
});

describe("catalogue apps", () => {
  const on = { ...DEFAULT_SWITCHES, autoGhostUntrusted: true };
  it.each<[string, string, typeof DEFAULT_SWITCHES, unknown]>([
    [
      "untrusted host with the switch on: ghost view",
      "https://apps.example.net/x",
      on,
      { via: "ghost" },
    ],
    [
      "the maker's own service: a tab titled with its host",
      "https://studio.tovren.com/",
      on,
      { via: "tab", title: "studio.tovren.com" },
    ],
    [
      "switch off: a tab",
      "https://apps.example.net/x",
      DEFAULT_SWITCHES,
      { via: "tab", title: "apps.example.net" },
    ],
    [
      "a look-alike of the maker's domain is untrusted",
      "https://eviltovren.com/",
      on,
      { via: "ghost" },
    ],
  ])("%s", (_why, url, switches, expected) => {
    expect(appOpening(url, switches)).toEqual(expected);
  });

  it("reads the catalogue only when ok is true, and only web apps", () => {
    expect(readCatalogue({ ok: false, apps: [] })).toBeNull();
    expect(
      readCatalogue({
        ok: true,
        apps: [
          { name: "A", url: "https://a.example" },
          { name: "B", url: "javascript:alert(1)" },
          { url: "https://c" },
        ],
      }),
    ).toEqual([{ id: "app-0", name: "A", description: "", url: "https://a.example" }]);
  });
});
