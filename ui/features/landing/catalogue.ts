// The download catalogue: the editions of the browser per platform, each a file in the releases
// folder of the cloud origin with its size and SHA-256 digest. The built-in list names the
// editions this project builds; the release publishes the figures beside the files
// ("releases/catalogue.json"), which the page reads when the cloud answers.

export interface Edition {
  platform: string;
  edition: string;
  fileName: string;
  /** Bytes; null until the release's catalogue gives it. */
  sizeBytes: number | null;
  /** 64 lower-case hex digits; null until the release's catalogue gives it. */
  sha256: string | null;
}

export const VERSION = "5.4.0";
export const CATALOGUE_PATH = "/releases/catalogue.json";

export const BUILT_IN_EDITIONS: readonly Edition[] = [
  {
    platform: "Linux",
    edition: "Debian 12 / Ubuntu 22.04+ package (x86-64)",
    fileName: `tovren-browser_${VERSION}_amd64.deb`,
    sizeBytes: null,
    sha256: null,
  },
];

const HEX64 = /^[0-9a-f]{64}$/;
// A file name inside the releases folder: no folders, no URL syntax.
const FILE_NAME = /^[A-Za-z0-9][A-Za-z0-9._+-]*$/;

/**
 * Reads a published catalogue ({editions: [...]}) and lays it over the built-in list: figures
 * for a known file fill in that edition, new valid entries are added after the built-in ones.
 * Entries with unusable names or figures are dropped.
 */
export function mergeCatalogue(published: unknown): Edition[] {
  const editions = BUILT_IN_EDITIONS.map((e) => ({ ...e }));
  const list =
    published && typeof published === "object" && !Array.isArray(published)
      ? (published as { editions?: unknown }).editions
      : null;
  if (!Array.isArray(list)) return editions;
  for (const item of list) {
    if (!item || typeof item !== "object") continue;
    const r = item as Record<string, unknown>;
    if (typeof r.fileName !== "string" || !FILE_NAME.test(r.fileName)) continue;
    const sizeBytes =
      typeof r.sizeBytes === "number" && Number.isSafeInteger(r.sizeBytes) && r.sizeBytes > 0
        ? r.sizeBytes
        : null;
    const sha256 =
      typeof r.sha256 === "string" && HEX64.test(r.sha256.toLowerCase())
        ? r.sha256.toLowerCase()
        : null;
    const known = editions.find((e) => e.fileName === r.fileName);
    if (known) {
      known.sizeBytes = sizeBytes ?? known.sizeBytes;
      known.sha256 = sha256 ?? known.sha256;
    } else if (typeof r.platform === "string" && typeof r.edition === "string") {
      editions.push({
        platform: r.platform,
        edition: r.edition,
        fileName: r.fileName,
        sizeBytes,
        sha256,
      });
    }
  }
  return editions;
}

/** "48.2 MB"-style size (decimal units, as download pages show them). */
export function formatSize(bytes: number): string {
  if (bytes < 1000) return `${bytes} B`;
  const units = ["kB", "MB", "GB"];
  let value = bytes / 1000;
  let unit = 0;
  while (value >= 1000 && unit < units.length - 1) {
    value /= 1000;
    unit++;
  }
  return `${value.toFixed(1)} ${units[unit]}`;
}

export function downloadUrl(origin: string, fileName: string): string {
  return `${origin}/releases/${encodeURIComponent(fileName)}`;
}

/** Editions grouped by platform, in catalogue order. */
export function byPlatform(editions: readonly Edition[]): [string, Edition[]][] {
  const groups = new Map<string, Edition[]>();
  for (const e of editions) groups.set(e.platform, [...(groups.get(e.platform) ?? []), e]);
  return [...groups];
}
