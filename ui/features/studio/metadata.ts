// What an image file carries besides its pixels, read from its bytes alone: the JPEG segments
// (APP1–APP15, COM) and PNG chunks (eXIf, tEXt, iTXt, zTXt, tIME) where cameras and editors
// write Exif, GPS positions, text and times.

export interface MetadataReport {
  hasExifSegment: boolean;
  hasGpsTagHint: boolean;
  metadataBytesFound: number;
  cameraHint: string | null;
}

const CAMERA_BRANDS = [
  "Apple",
  "iPhone",
  "Samsung",
  "Canon",
  "Nikon",
  "Sony",
  "Google",
  "Pixel",
  "Xiaomi",
  "Leica",
  "Huawei",
];
const BRAND_PATTERNS = CAMERA_BRANDS.map(
  (brand) => [brand, new RegExp(`\\b${brand}\\b`, "i")] as const,
);

// How much of a segment is looked at as text.
const TEXT_WINDOW = 508;

const PNG_METADATA_CHUNKS = new Set(["eXIf", "tEXt", "iTXt", "zTXt", "tIME"]);

function emptyReport(): MetadataReport {
  return { hasExifSegment: false, hasGpsTagHint: false, metadataBytesFound: 0, cameraHint: null };
}

// Printable ASCII as itself, every other byte as a space.
function asText(bytes: Uint8Array, start: number, end: number): string {
  let text = "";
  for (let i = start; i < end; i++) {
    const b = bytes[i]!;
    text += b >= 0x20 && b <= 0x7e ? String.fromCharCode(b) : " ";
  }
  return text;
}

// The GPS IFD tag (0x8825) in either byte order.
function hasGpsTagPair(bytes: Uint8Array, start: number, end: number): boolean {
  for (let i = start; i + 1 < end; i++) {
    const a = bytes[i];
    const b = bytes[i + 1];
    if ((a === 0x88 && b === 0x25) || (a === 0x25 && b === 0x88)) return true;
  }
  return false;
}

function walkJpeg(bytes: Uint8Array): MetadataReport {
  const report = emptyReport();
  let offset = 2;
  while (offset + 1 < bytes.length && bytes[offset] === 0xff) {
    const marker = bytes[offset + 1]!;
    if (marker === 0xda || marker === 0xd9) break; // start of scan, end of image
    if (offset + 3 >= bytes.length) break;
    const length = (bytes[offset + 2]! << 8) | bytes[offset + 3]!;
    // The length counts its own two bytes; a segment running past the end is not counted.
    if (length < 2 || offset + 2 + length > bytes.length) break;
    const isApp = marker >= 0xe1 && marker <= 0xef;
    if (isApp || marker === 0xfe) {
      report.metadataBytesFound += length;
      const dataStart = offset + 4;
      const dataEnd = offset + 2 + length;
      const text = asText(bytes, dataStart, Math.min(dataEnd, dataStart + TEXT_WINDOW));
      if (text.includes("Exif")) report.hasExifSegment = true;
      if (
        (text.includes("GPS") || report.hasExifSegment) &&
        hasGpsTagPair(bytes, dataStart, dataEnd)
      ) {
        report.hasGpsTagHint = true;
      }
      if (report.cameraHint === null) {
        const found = BRAND_PATTERNS.find(([, pattern]) => pattern.test(text));
        if (found) report.cameraHint = found[0];
      }
    }
    offset += 2 + length;
  }
  return report;
}

function walkPng(bytes: Uint8Array): MetadataReport {
  const report = emptyReport();
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let offset = 8;
  while (offset + 8 <= bytes.length) {
    const length = view.getUint32(offset);
    const type = String.fromCharCode(...bytes.subarray(offset + 4, offset + 8));
    // Length, type, data and CRC: a chunk running past the end is not counted.
    if (offset + 12 + length > bytes.length) break;
    if (PNG_METADATA_CHUNKS.has(type)) {
      report.hasExifSegment = true;
      report.metadataBytesFound += length + 12;
    }
    if (type === "IEND") break;
    offset += 12 + length;
  }
  return report;
}

/** The metadata report of an image file's bytes; other files give the empty report. */
export function imageMetadataReport(bytes: Uint8Array): MetadataReport {
  if (bytes.length >= 2 && bytes[0] === 0xff && bytes[1] === 0xd8) return walkJpeg(bytes);
  if (
    bytes.length >= 4 &&
    bytes[0] === 0x89 &&
    bytes[1] === 0x50 &&
    bytes[2] === 0x4e &&
    bytes[3] === 0x47
  ) {
    return walkPng(bytes);
  }
  return emptyReport();
}
