// Size of a built site as the executable carries it: the sum of every file's brotli stream
// (quality 11) and of the raw files, counting files with identical bytes once (the asset
// table stores a shared value once). Usage: node scripts/site-size.mjs [folder]   (default: out)
import { createHash } from "node:crypto";
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";
import { fileURLToPath } from "node:url";

function* files(dir) {
  for (const name of readdirSync(dir)) {
    const p = join(dir, name);
    if (statSync(p).isDirectory()) yield* files(p);
    else yield p;
  }
}

/** @param {string} dir */
export function siteSize(dir) {
  let raw = 0;
  let brotli = 0;
  let count = 0;
  const largest = [];
  const seen = new Set();
  for (const p of files(dir)) {
    const bytes = readFileSync(p);
    count += 1;
    const digest = createHash("sha256").update(bytes).digest("hex");
    if (seen.has(digest)) continue;
    seen.add(digest);
    const packed = brotliCompressSync(bytes, {
      params: {
        [constants.BROTLI_PARAM_QUALITY]: 11,
        [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
      },
    }).length;
    raw += bytes.length;
    brotli += packed;
    largest.push({
      path: "/" + relative(dir, p).split("\\").join("/"),
      raw: bytes.length,
      brotli: packed,
    });
  }
  largest.sort((a, b) => b.brotli - a.brotli);
  return { files: count, unique: seen.size, raw, brotli, largest: largest.slice(0, 5) };
}

const kb = (n) => (n / 1024).toFixed(1) + " KiB";

/** @param {ReturnType<typeof siteSize>} s */
export function formatSiteSize(s) {
  return (
    `site: ${s.files} files (${s.unique} unique), ${s.raw} bytes (${kb(s.raw)}) uncompressed, ` +
    `${s.brotli} bytes (${kb(s.brotli)}) brotli q11`
  );
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  const dir = process.argv[2] ?? "out";
  const s = siteSize(dir);
  console.log(formatSiteSize(s));
  for (const f of s.largest) console.log(`  ${f.path}: ${kb(f.raw)} → ${kb(f.brotli)}`);
}
