// Draws the browser's icon (a white "T" on an emerald shield) and writes the PNG files and
// the six-image ICO under public/. The outputs are committed; run again after changing the art:
//   node scripts/make-icons.mjs
import { mkdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { deflateSync } from "node:zlib";

const PUBLIC = join(dirname(fileURLToPath(import.meta.url)), "..", "public");

// ---- the art, in unit coordinates (0..1, y down) ----

const CX = 0.5;
const TOP = 0.08;
const SHOULDER = 0.5; // where the straight sides start to curve in
const TIP = 0.95;
const HALF_WIDTH = 0.38;
const CORNER = 0.1;

function shieldHalfWidth(y) {
  if (y < TOP || y > TIP) return -1;
  if (y <= SHOULDER) return HALF_WIDTH;
  const t = (y - SHOULDER) / (TIP - SHOULDER);
  return HALF_WIDTH * Math.pow(Math.cos((t * Math.PI) / 2), 0.75);
}

function inShield(x, y) {
  const w = shieldHalfWidth(y);
  if (w < 0) return false;
  const dx = Math.abs(x - CX);
  if (dx > w) return false;
  // Rounded top corners.
  if (y < TOP + CORNER && dx > HALF_WIDTH - CORNER) {
    const ex = dx - (HALF_WIDTH - CORNER);
    const ey = TOP + CORNER - y;
    return ex * ex + ey * ey <= CORNER * CORNER;
  }
  return true;
}

function inInnerShield(x, y) {
  // The shield shrunk towards its centre: the band between the two is the rim.
  const k = 0.9;
  const cy = 0.48;
  return inShield(CX + (x - CX) / k, cy + (y - cy) / k);
}

function inLetterT(x, y) {
  const bar = x >= 0.29 && x <= 0.71 && y >= 0.25 && y <= 0.36;
  const stem = x >= 0.44 && x <= 0.56 && y >= 0.25 && y <= 0.76;
  return bar || stem;
}

const RIM = [4, 120, 87]; // #047857
const TOP_FILL = [16, 185, 129]; // #10b981
const BOTTOM_FILL = [5, 150, 105]; // #059669
const LETTER = [255, 255, 255];

function sample(x, y) {
  if (!inShield(x, y)) return null;
  if (inLetterT(x, y)) return LETTER;
  if (!inInnerShield(x, y)) return RIM;
  const t = Math.min(1, Math.max(0, (y - TOP) / (TIP - TOP)));
  return TOP_FILL.map((c, i) => c + (BOTTOM_FILL[i] - c) * t);
}

// Supersampled rendering into straight (non-premultiplied) RGBA.
function render(size) {
  const ss = size <= 32 ? 8 : 4;
  const rgba = Buffer.alloc(size * size * 4);
  for (let py = 0; py < size; py++) {
    for (let px = 0; px < size; px++) {
      let r = 0,
        g = 0,
        b = 0,
        covered = 0;
      for (let sy = 0; sy < ss; sy++) {
        for (let sx = 0; sx < ss; sx++) {
          const c = sample((px + (sx + 0.5) / ss) / size, (py + (sy + 0.5) / ss) / size);
          if (!c) continue;
          r += c[0];
          g += c[1];
          b += c[2];
          covered++;
        }
      }
      const o = (py * size + px) * 4;
      if (covered > 0) {
        rgba[o] = Math.round(r / covered);
        rgba[o + 1] = Math.round(g / covered);
        rgba[o + 2] = Math.round(b / covered);
        rgba[o + 3] = Math.round((255 * covered) / (ss * ss));
      }
    }
  }
  return rgba;
}

// ---- PNG and ICO writers ----

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(buf) {
  let c = 0xffffffff;
  for (const byte of buf) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, "ascii");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

function png(size) {
  const rgba = render(size);
  const raw = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; y++) {
    raw[y * (size * 4 + 1)] = 0; // filter: none
    rgba.copy(raw, y * (size * 4 + 1) + 1, y * size * 4, (y + 1) * size * 4);
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0);
  ihdr.writeUInt32BE(size, 4);
  ihdr[8] = 8; // bit depth
  ihdr[9] = 6; // RGBA
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", ihdr),
    chunk("IDAT", deflateSync(raw, { level: 9 })),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

function ico(images) {
  const header = Buffer.alloc(6 + 16 * images.length);
  header.writeUInt16LE(0, 0);
  header.writeUInt16LE(1, 2); // icon
  header.writeUInt16LE(images.length, 4);
  let offset = header.length;
  images.forEach(({ size, data }, i) => {
    const e = 6 + 16 * i;
    header[e] = size >= 256 ? 0 : size;
    header[e + 1] = size >= 256 ? 0 : size;
    header.writeUInt16LE(1, e + 4); // planes
    header.writeUInt16LE(32, e + 6); // bits per pixel
    header.writeUInt32LE(data.length, e + 8);
    header.writeUInt32LE(offset, e + 12);
    offset += data.length;
  });
  return Buffer.concat([header, ...images.map((im) => im.data)]);
}

function write(rel, data) {
  const p = join(PUBLIC, rel);
  mkdirSync(dirname(p), { recursive: true });
  writeFileSync(p, data);
  console.log(`${rel}: ${data.length} bytes`);
}

write("icons/icon-192.png", png(192));
write("icons/icon-512.png", png(512));
const icon = ico([16, 32, 48, 64, 128, 256].map((size) => ({ size, data: png(size) })));
write("icons/tovren.ico", icon);
write("favicon.ico", icon);
