// QR Code symbols (ISO/IEC 18004) for short texts: byte mode, error correction level L, mask
// pattern 0, versions 1 to 10. The steps follow the standard: data bits (7.4), Reed–Solomon
// error correction and block interleaving (7.5, 7.6), function patterns (7.3), module placement
// (7.7.3), masking (7.8) and format and version information (7.9, 7.10).

export interface QrMatrix {
  version: number;
  size: number;
  /** One text per row, top to bottom: "1" dark, "0" light; no quiet zone. */
  rows: string[];
}

// Texts longer than this (in UTF-16 units) are cut first; the bytes are then cut to the
// largest capacity below.
export const QR_MAX_TEXT = 260;

// Byte-mode capacity of versions 1..10 at level L.
const CAPACITY = [17, 32, 53, 78, 106, 134, 154, 192, 230, 271];
// Level L: error-correction codewords per block, and the data codewords of each block.
const BLOCKS: { ec: number; data: number[] }[] = [
  { ec: 7, data: [19] },
  { ec: 10, data: [34] },
  { ec: 15, data: [55] },
  { ec: 20, data: [80] },
  { ec: 26, data: [108] },
  { ec: 18, data: [68, 68] },
  { ec: 20, data: [78, 78] },
  { ec: 24, data: [97, 97] },
  { ec: 30, data: [116, 116] },
  { ec: 18, data: [68, 68, 69, 69] },
];
// Centres of the alignment patterns per version (Annex E).
const ALIGNMENT: number[][] = [
  [],
  [6, 18],
  [6, 22],
  [6, 26],
  [6, 30],
  [6, 34],
  [6, 22, 38],
  [6, 24, 42],
  [6, 26, 46],
  [6, 28, 50],
];
// Bits left over after the codewords in versions 2 to 6.
const REMAINDER_BITS = [0, 7, 7, 7, 7, 7, 0, 0, 0, 0];

// ---- GF(256) with the polynomial x^8 + x^4 + x^3 + x^2 + 1 ----

const EXP = new Uint8Array(512);
const LOG = new Uint8Array(256);
{
  let x = 1;
  for (let i = 0; i < 255; i++) {
    EXP[i] = x;
    LOG[x] = i;
    x <<= 1;
    if (x & 0x100) x ^= 0x11d;
  }
  for (let i = 255; i < 512; i++) EXP[i] = EXP[i - 255]!;
}

function gfMul(a: number, b: number): number {
  return a === 0 || b === 0 ? 0 : EXP[LOG[a]! + LOG[b]!]!;
}

// Generator polynomial of degree n, coefficients from the highest power down (leading 1 left out).
function generator(n: number): number[] {
  let poly = [1];
  for (let i = 0; i < n; i++) {
    const next = new Array<number>(poly.length + 1).fill(0);
    for (let j = 0; j < poly.length; j++) {
      next[j] = next[j]! ^ poly[j]!;
      next[j + 1] = next[j + 1]! ^ gfMul(poly[j]!, EXP[i]!);
    }
    poly = next;
  }
  return poly.slice(1);
}

function errorCorrection(data: number[], n: number): number[] {
  const gen = generator(n);
  const rem = new Array<number>(n).fill(0);
  for (const byte of data) {
    const factor = byte ^ rem.shift()!;
    rem.push(0);
    for (let i = 0; i < n; i++) rem[i] = rem[i]! ^ gfMul(gen[i]!, factor);
  }
  return rem;
}

// ---- data ----

function utf8Bytes(text: string): Uint8Array {
  return new TextEncoder().encode(text.slice(0, QR_MAX_TEXT));
}

// Mode indicator, character count, data, terminator, padding to whole codewords, pad codewords.
function dataCodewords(bytes: Uint8Array, version: number): number[] {
  const total = BLOCKS[version - 1]!.data.reduce((a, b) => a + b, 0);
  const bits: number[] = [];
  const put = (value: number, length: number) => {
    for (let i = length - 1; i >= 0; i--) bits.push((value >>> i) & 1);
  };
  put(0b0100, 4);
  put(bytes.length, version < 10 ? 8 : 16);
  for (const b of bytes) put(b, 8);
  put(0, Math.min(4, total * 8 - bits.length));
  while (bits.length % 8 !== 0) bits.push(0);
  const words: number[] = [];
  for (let i = 0; i < bits.length; i += 8) {
    words.push(bits.slice(i, i + 8).reduce((acc, bit) => (acc << 1) | bit, 0));
  }
  for (let pad = 0xec; words.length < total; pad ^= 0xec ^ 0x11) words.push(pad);
  return words;
}

// Splits into blocks, adds each block's error correction and interleaves both parts.
function finalCodewords(data: number[], version: number): number[] {
  const { ec, data: sizes } = BLOCKS[version - 1]!;
  const blocks: number[][] = [];
  const ecBlocks: number[][] = [];
  let at = 0;
  for (const size of sizes) {
    const block = data.slice(at, at + size);
    at += size;
    blocks.push(block);
    ecBlocks.push(errorCorrection(block, ec));
  }
  const out: number[] = [];
  const longest = Math.max(...sizes);
  for (let i = 0; i < longest; i++) for (const b of blocks) if (i < b.length) out.push(b[i]!);
  for (let i = 0; i < ec; i++) for (const b of ecBlocks) out.push(b[i]!);
  return out;
}

// ---- the symbol ----

class Symbol {
  readonly size: number;
  readonly dark: boolean[][];
  readonly reserved: boolean[][];

  constructor(readonly version: number) {
    this.size = 17 + 4 * version;
    this.dark = Array.from({ length: this.size }, () => new Array<boolean>(this.size).fill(false));
    this.reserved = Array.from({ length: this.size }, () =>
      new Array<boolean>(this.size).fill(false),
    );
  }

  set(row: number, col: number, dark: boolean): void {
    this.dark[row]![col] = dark;
    this.reserved[row]![col] = true;
  }

  drawFunctionPatterns(): void {
    const n = this.size;
    for (let i = 0; i < n; i++) {
      this.set(6, i, i % 2 === 0);
      this.set(i, 6, i % 2 === 0);
    }
    this.drawFinder(3, 3);
    this.drawFinder(3, n - 4);
    this.drawFinder(n - 4, 3);
    const centres = ALIGNMENT[this.version - 1]!;
    const last = centres.length - 1;
    for (let i = 0; i <= last; i++) {
      for (let j = 0; j <= last; j++) {
        // The three centres that fall on finder patterns are skipped.
        if ((i === 0 && j === 0) || (i === 0 && j === last) || (i === last && j === 0)) continue;
        this.drawAlignment(centres[i]!, centres[j]!);
      }
    }
    this.drawFormat(0); // reserve the areas; written for real after masking
    this.drawVersion();
  }

  // A 7×7 finder centred at (row, col) with its light separator.
  private drawFinder(row: number, col: number): void {
    for (let dr = -4; dr <= 4; dr++) {
      for (let dc = -4; dc <= 4; dc++) {
        const r = row + dr;
        const c = col + dc;
        if (r < 0 || r >= this.size || c < 0 || c >= this.size) continue;
        const ring = Math.max(Math.abs(dr), Math.abs(dc));
        this.set(r, c, ring !== 2 && ring !== 4);
      }
    }
  }

  private drawAlignment(row: number, col: number): void {
    for (let dr = -2; dr <= 2; dr++) {
      for (let dc = -2; dc <= 2; dc++) {
        this.set(row + dr, col + dc, Math.max(Math.abs(dr), Math.abs(dc)) !== 1);
      }
    }
  }

  // Format information: level L (01) and the mask, BCH(15,5), XOR 101010000010010.
  drawFormat(mask: number): void {
    const data = (0b01 << 3) | mask;
    let rem = data;
    for (let i = 0; i < 10; i++) rem = (rem << 1) ^ ((rem >>> 9) * 0x537);
    const bits = ((data << 10) | rem) ^ 0x5412;
    const bit = (i: number) => ((bits >>> i) & 1) === 1;
    const n = this.size;
    for (let i = 0; i <= 5; i++) this.set(i, 8, bit(i));
    this.set(7, 8, bit(6));
    this.set(8, 8, bit(7));
    this.set(8, 7, bit(8));
    for (let i = 9; i < 15; i++) this.set(8, 14 - i, bit(i));
    for (let i = 0; i < 8; i++) this.set(8, n - 1 - i, bit(i));
    for (let i = 8; i < 15; i++) this.set(n - 15 + i, 8, bit(i));
    this.set(n - 8, 8, true); // the dark module
  }

  // Version information for versions 7 and up: BCH(18,6).
  private drawVersion(): void {
    if (this.version < 7) return;
    let rem = this.version;
    for (let i = 0; i < 12; i++) rem = (rem << 1) ^ ((rem >>> 11) * 0x1f25);
    const bits = (this.version << 12) | rem;
    for (let i = 0; i < 18; i++) {
      const dark = ((bits >>> i) & 1) === 1;
      const a = this.size - 11 + (i % 3);
      const b = Math.floor(i / 3);
      this.set(b, a, dark);
      this.set(a, b, dark);
    }
  }

  // Codewords in the two-module-wide zigzag from the bottom right, skipping the timing column.
  placeData(codewords: number[]): void {
    const n = this.size;
    const totalBits = codewords.length * 8 + REMAINDER_BITS[this.version - 1]!;
    let i = 0;
    for (let right = n - 1; right >= 1; right -= 2) {
      if (right === 6) right = 5;
      const upward = ((right + 1) & 2) === 0;
      for (let step = 0; step < n; step++) {
        const row = upward ? n - 1 - step : step;
        for (let j = 0; j < 2; j++) {
          const col = right - j;
          if (this.reserved[row]![col]) continue;
          if (i < totalBits) {
            const word = codewords[i >>> 3];
            this.dark[row]![col] = word !== undefined && ((word >>> (7 - (i & 7))) & 1) === 1;
            i++;
          }
        }
      }
    }
  }

  // Mask pattern 0: (row + column) mod 2 = 0 inverts a data module.
  applyMask0(): void {
    for (let r = 0; r < this.size; r++) {
      for (let c = 0; c < this.size; c++) {
        if (!this.reserved[r]![c] && (r + c) % 2 === 0) this.dark[r]![c] = !this.dark[r]![c];
      }
    }
  }
}

function encode(text: string): Symbol {
  let bytes = utf8Bytes(text);
  if (bytes.length > CAPACITY[CAPACITY.length - 1]!)
    bytes = bytes.subarray(0, CAPACITY[CAPACITY.length - 1]);
  const version = CAPACITY.findIndex((cap) => bytes.length <= cap) + 1;
  const symbol = new Symbol(version);
  symbol.drawFunctionPatterns();
  symbol.placeData(finalCodewords(dataCodewords(bytes, version), version));
  symbol.applyMask0();
  symbol.drawFormat(0);
  return symbol;
}

/** The QR symbol of a text as rows of "1" (dark) and "0" (light), without the quiet zone. */
export function qrMatrix(text: string): QrMatrix {
  const symbol = encode(text);
  return {
    version: symbol.version,
    size: symbol.size,
    rows: symbol.dark.map((row) => row.map((d) => (d ? "1" : "0")).join("")),
  };
}

export const QR_QUIET_ZONE = 3;
export const QR_DARK = "#070B14";

/** The symbol as an SVG: white background, one path of unit squares, crisp edges. */
export function qrSvg(text: string): string {
  const { size, rows } = qrMatrix(text);
  const full = size + 2 * QR_QUIET_ZONE;
  let path = "";
  rows.forEach((row, r) => {
    for (let c = 0; c < size; c++) {
      if (row[c] === "1") path += `M${c + QR_QUIET_ZONE} ${r + QR_QUIET_ZONE}h1v1h-1z`;
    }
  });
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${full} ${full}" ` +
    `shape-rendering="crispEdges"><rect width="${full}" height="${full}" fill="#FFFFFF"/>` +
    `<path d="${path}" fill="${QR_DARK}"/></svg>`
  );
}
