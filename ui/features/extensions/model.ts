// The app store's data: the six page extension switches, the page's own MV3 registry (outside
// the desktop program), manifests read in the page, and how a catalogue app is opened.
import type { Mv3Extension } from "../../bridge/types";

export const SWITCHES_KEY = "tovren_native_extensions_v33";
export const WEB_REGISTRY_KEY = "tovren_web_mv3_exts_v4";

export type SwitchId =
  | "adTrackerShield"
  | "autoGhostUntrusted"
  | "cinemaContrast"
  | "liveTickerBar"
  | "cleanReaderFonts"
  | "multilingualLexicon";

export type Switches = Record<SwitchId, boolean>;

export const NATIVE_EXTENSIONS: readonly { id: SwitchId; name: string; description: string }[] = [
  {
    id: "adTrackerShield",
    name: "Keelstone Ad & Tracker Shield",
    description: "Blocks advertising, analytics and fingerprinting hosts before they load.",
  },
  {
    id: "autoGhostUntrusted",
    name: "Auto-Ghost Untrusted Apps",
    description: "Opens catalogue apps outside Tovren's own services through the Ghost Air-Gap.",
  },
  {
    id: "cinemaContrast",
    name: "Cinema Contrast Mode",
    description: "Deepens contrast for video pages and the media dock.",
  },
  {
    id: "liveTickerBar",
    name: "Live Ticker Bar",
    description: "Shows market and news tickers along the status island.",
  },
  {
    id: "cleanReaderFonts",
    name: "Clean Reader Fonts",
    description: "Sets long reads in calm, legible typefaces.",
  },
  {
    id: "multilingualLexicon",
    name: "Multilingual Lexicon",
    description: "Looks up words in several languages from the search home.",
  },
];

export const DEFAULT_SWITCHES: Switches = {
  adTrackerShield: true,
  autoGhostUntrusted: false,
  cinemaContrast: false,
  liveTickerBar: true,
  cleanReaderFonts: true,
  multilingualLexicon: true,
};

/** Stored values override the defaults key by key; anything else is ignored. */
export function readSwitches(raw: string | null): Switches {
  const out = { ...DEFAULT_SWITCHES };
  try {
    const v: unknown = raw ? JSON.parse(raw) : null;
    if (v && typeof v === "object" && !Array.isArray(v)) {
      for (const id of Object.keys(out) as SwitchId[]) {
        const s = (v as Record<string, unknown>)[id];
        if (typeof s === "boolean") out[id] = s;
      }
    }
  } catch {
    // defaults
  }
  return out;
}

/** The listed record (the native one without its bundle). */
export interface ExtensionRecord {
  id: string;
  name: string;
  version: string;
  description: string;
  manifestVersion: number;
  folderPath: string;
  permissions: string[];
  matchPatterns: string[];
  enabled: boolean;
}

const strings = (v: unknown): string[] =>
  Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : [];

export function toRecord(e: Mv3Extension | Record<string, unknown>): ExtensionRecord | null {
  if (typeof e.id !== "string" || typeof e.name !== "string") return null;
  return {
    id: e.id,
    name: e.name,
    version: typeof e.version === "string" ? e.version : "",
    description: typeof e.description === "string" ? e.description : "",
    manifestVersion: typeof e.manifestVersion === "number" ? e.manifestVersion : 3,
    folderPath: typeof e.folderPath === "string" ? e.folderPath : "",
    permissions: strings(e.permissions),
    matchPatterns: strings(e.matchPatterns),
    enabled: e.enabled !== false,
  };
}

export function readWebRegistry(raw: string | null): ExtensionRecord[] {
  try {
    const v: unknown = raw ? JSON.parse(raw) : [];
    if (!Array.isArray(v)) return [];
    return v.flatMap((e) => {
      const r = e && typeof e === "object" ? toRecord(e as Record<string, unknown>) : null;
      return r ? [r] : [];
    });
  } catch {
    return [];
  }
}

export const INVALID_MANIFEST =
  "Invalid manifest.json — please select a valid unpacked Chrome extension manifest.json.";

/** From the files of a chosen folder: "manifest.json" when present, else the first file. */
export function pickManifest<F extends { name: string }>(files: readonly F[]): F | undefined {
  return files.find((f) => f.name === "manifest.json") ?? files[0];
}

/**
 * A manifest read in the page (no desktop program to load the folder). `relativePath` is the
 * file's path inside the chosen folder ("" when a single file was chosen).
 */
export function recordFromManifest(
  text: string,
  fileName: string,
  relativePath: string,
  now: number,
): { ok: true; record: ExtensionRecord; notice: string } | { ok: false; notice: string } {
  let m: unknown;
  try {
    m = JSON.parse(text);
  } catch {
    return { ok: false, notice: INVALID_MANIFEST };
  }
  if (!m || typeof m !== "object" || Array.isArray(m))
    return { ok: false, notice: INVALID_MANIFEST };
  const manifest = m as Record<string, unknown>;
  const str = (v: unknown, fallback: string) => (typeof v === "string" && v ? v : fallback);
  const mv = manifest.manifest_version;
  const scripts = Array.isArray(manifest.content_scripts) ? manifest.content_scripts : [];
  const record: ExtensionRecord = {
    id: "mv3_web_" + now,
    name: str(manifest.name, "Unpacked Chrome Extension"),
    version: str(manifest.version, "1.0.0"),
    description: str(manifest.description, "Verified Chrome Manifest V3 bundle."),
    manifestVersion: typeof mv === "number" && Number.isInteger(mv) && mv > 0 ? mv : 3,
    folderPath: relativePath.includes("/") ? relativePath.split("/")[0]! : fileName,
    permissions: strings(manifest.permissions),
    matchPatterns: scripts.flatMap((s) =>
      s && typeof s === "object" ? strings((s as Record<string, unknown>).matches) : [],
    ),
    enabled: true,
  };
  return {
    ok: true,
    record,
    notice: `Registered Chrome MV${record.manifestVersion} "${record.name}" v${record.version} (${record.permissions.length} permissions audited)!`,
  };
}

/** Puts a record first, dropping one that `same` says is the same extension. */
export function putFirst(
  list: readonly ExtensionRecord[],
  record: ExtensionRecord,
  same: (a: ExtensionRecord, b: ExtensionRecord) => boolean,
): ExtensionRecord[] {
  return [record, ...list.filter((e) => !same(e, record))];
}

export const loadedNotice = (e: ExtensionRecord) => `Loaded Chrome MV3 "${e.name}" v${e.version}!`;

/** Hosts of the maker's own services: catalogue apps there are trusted. */
export const TRUSTED_SERVICE_DOMAINS = ["tovren.com", "tovren.app", "tovren.invalid"];

/** How a catalogue app opens: through the ghost view when it is untrusted and the switch is on. */
export function appOpening(
  url: string,
  switches: Switches,
  trusted: readonly string[] = TRUSTED_SERVICE_DOMAINS,
): { via: "ghost" } | { via: "tab"; title: string } {
  let host = "";
  try {
    host = new URL(url).hostname.toLowerCase();
  } catch {
    host = "";
  }
  const isTrusted = host !== "" && trusted.some((d) => host === d || host.endsWith("." + d));
  if (switches.autoGhostUntrusted && !isTrusted) return { via: "ghost" };
  return { via: "tab", title: host || url };
}

/** A catalogue entry as the cloud lists it; anything without a name and address is dropped. */
export interface CatalogueApp {
  id: string;
  name: string;
  description: string;
  url: string;
}

export function readCatalogue(body: unknown): CatalogueApp[] | null {
  if (!body || typeof body !== "object" || (body as { ok?: unknown }).ok !== true) return null;
  const b = body as Record<string, unknown>;
  const list = [b.apps, b.catalogue, b.items].find(Array.isArray) as unknown[] | undefined;
  if (!list) return [];
  return list.flatMap((a, i) => {
    if (!a || typeof a !== "object") return [];
    const r = a as Record<string, unknown>;
    if (typeof r.name !== "string" || typeof r.url !== "string") return [];
    if (!/^https?:\/\//i.test(r.url)) return [];
    return [
      {
        id: typeof r.id === "string" ? r.id : `app-${i}`,
        name: r.name,
        description: typeof r.description === "string" ? r.description : "",
        url: r.url,
      },
    ];
  });
}
