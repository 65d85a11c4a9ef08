import jsQR from "jsqr";
import { describe, expect, it } from "vitest";
import { qrMatrix, qrSvg, QR_MAX_TEXT } from "./qr";

// Reads a symbol back with an independent decoder: 4 pixels a module, a 4-module quiet zone.
function decodeBytes(rows: string[]): number[] | null {
  const scale = 4;
  const quiet = 4;
  const side = (rows.length + 2 * quiet) * scale;
  const rgba = new Uint8ClampedArray(side * side * 4).fill(255);
  rows.forEach((row, r) => {
    for (let c = 0; c < row.length; c++) {
      if (row[c] !== "1") continue;
      for (let y = 0; y < scale; y++) {
        for (let x = 0; x < scale; x++) {
          const at = (((r + quiet) * scale + y) * side + (c + quiet) * scale + x) * 4;
          rgba[at] = rgba[at + 1] = rgba[at + 2] = 0;
        }
      }
    }
  });
  return jsQR(rgba, side, side, { inversionAttempts: "dontInvert" })?.binaryData ?? null;
}

function decode(rows: string[]): string | null {
  const bytes = decodeBytes(rows);
  return bytes ? new TextDecoder().decode(new Uint8Array(bytes)) : null;
}

describe("qrMatrix", () => {
  it.each([
    { length: 17, version: 1 },
    { length: 18, version: 2 },
    { length: 32, version: 2 },
    { length: 33, version: 3 },
    { length: 154, version: 7 },
    { length: 155, version: 8 },
    { length: 271, version: 10 },
  ])("$length bytes take version $version", ({ length, version }) => {
    const m = qrMatrix("a".repeat(length));
    expect(m.version).toBe(version);
    expect(m.size).toBe(17 + 4 * version);
    expect(m.rows).toHaveLength(m.size);
    expect(m.rows.every((r) => r.length === m.size && /^[01]+$/.test(r))).toBe(true);
  });

  // The longest text of each version, so every block layout and the version information
  // (versions 7 to 10) is read back.
  it.each([17, 32, 53, 78, 106, 134, 154, 192, 230, 260].map((n, i) => ({ version: i + 1, n })))(
    "version $version decodes back to its text",
    ({ version, n }) => {
      const text = Array.from({ length: n }, (_, i) => "Tovren-qr:"[i % 10]).join("");
      const m = qrMatrix(text);
      expect(m.version).toBe(Math.min(version, 10));
      expect(decode(m.rows)).toBe(text);
    },
  );

  it("cuts the text at 260 characters", () => {
    const text = "x".repeat(QR_MAX_TEXT + 40);
    expect(decode(qrMatrix(text).rows)).toBe("x".repeat(QR_MAX_TEXT));
  });

  it("encodes multi-byte UTF-8 and cuts the bytes at the version-10 capacity", () => {
    expect(decode(qrMatrix("Zürich → 東京 🚀").rows)).toBe("Zürich → 東京 🚀");
    // 100 three-byte characters are 300 bytes: cut to 271, inside the 91st character.
    const m = qrMatrix("東".repeat(100));
    expect(m.version).toBe(10);
    const bytes = new TextEncoder().encode("東".repeat(100)).subarray(0, 271);
    expect(decodeBytes(m.rows)).toEqual([...bytes]);
  });

  it("draws the fixed patterns: finders, timing and the dark module", () => {
    const { rows, size } = qrMatrix("https://tovren.example/");
    expect(rows[0]!.slice(0, 7)).toBe("1111111");
    expect(rows[1]!.slice(0, 7)).toBe("1000001");
    expect(rows[3]!.slice(0, 8)).toBe("10111010");
    expect(rows[6]!.slice(8, size - 8)).toMatch(/^(10)*1$/);
    expect(rows[size - 8]![8]).toBe("1");
  });
});

describe("qrSvg", () => {
  it("draws one path of dark squares over a white square with a 3-module quiet zone", () => {
    const svg = qrSvg("hi");
    expect(svg).toContain('viewBox="0 0 27 27"');
    expect(svg).toContain('shape-rendering="crispEdges"');
    expect(svg).toContain('fill="#FFFFFF"');
    expect(svg.match(/<path /g)).toHaveLength(1);
    expect(svg).toContain('fill="#070B14"');
    expect(svg).toContain("M3 3h1v1h-1z");
  });
});
