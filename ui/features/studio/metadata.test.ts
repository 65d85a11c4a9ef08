import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { imageMetadataReport } from "./metadata";

const ascii = (s: string) => [...s].map((c) => c.charCodeAt(0));

// A JPEG segment: marker, big-endian length (counting itself), data.
function segment(marker: number, data: number[]): number[] {
  const length = data.length + 2;
  return [0xff, marker, length >> 8, length & 0xff, ...data];
}

function jpeg(...segments: number[][]): Uint8Array {
  return new Uint8Array([0xff, 0xd8, ...segments.flat(), 0xff, 0xda, 0, 2, 0xff, 0xd9]);
}

// A PNG chunk: length, type, data, CRC (not checked by the walk).
function chunk(type: string, data: number[]): number[] {
  const n = data.length;
  return [
    n >>> 24,
    (n >>> 16) & 0xff,
    (n >>> 8) & 0xff,
    n & 0xff,
    ...ascii(type),
    ...data,
    0,
    0,
    0,
    0,
  ];
}

function png(...chunks: number[][]): Uint8Array {
  return new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, ...chunks.flat()]);
}

// An Exif APP1 body whose IFD0 names the camera and points at a GPS IFD (tag 0x8825).
const exifWithGps = [
  ...ascii("Exif\0\0MM\0*\0\0\0\x08"),
  0,
  2,
  ...[0x01, 0x0f, 0, 2, 0, 0, 0, 6, 0, 0, 0, 0x26],
  ...[0x88, 0x25, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0x40],
  ...ascii("\0\0\0\0Canon\0"),
];

describe("imageMetadataReport", () => {
  it.each([
    {
      why: "Exif APP1 with a GPS IFD: both flags, the segment's length, the brand",
      bytes: jpeg(segment(0xe1, exifWithGps)),
      want: {
        hasExifSegment: true,
        hasGpsTagHint: true,
        metadataBytesFound: exifWithGps.length + 2,
        cameraHint: "Canon",
      },
    },
    {
      why: "the GPS byte pair alone, without Exif or GPS text, is not a hint",
      bytes: jpeg(segment(0xe2, [0x88, 0x25, ...ascii("ICC_PROFILE")])),
      want: {
        hasExifSegment: false,
        hasGpsTagHint: false,
        metadataBytesFound: 15,
        cameraHint: null,
      },
    },
    {
      why: "Exif seen in an earlier segment makes the pair in a later one a hint",
      bytes: jpeg(segment(0xe1, ascii("Exif\0\0")), segment(0xed, [0x25, 0x88])),
      want: { hasExifSegment: true, hasGpsTagHint: true, metadataBytesFound: 12, cameraHint: null },
    },
    {
      why: "comments count; APP0 (JFIF) and quantisation tables do not",
      bytes: jpeg(
        segment(0xe0, ascii("JFIF\0")),
        segment(0xdb, new Array(10).fill(1)),
        segment(0xfe, ascii("shot on an iPhone by Samsung fans")),
      ),
      want: {
        hasExifSegment: false,
        hasGpsTagHint: false,
        metadataBytesFound: 35,
        cameraHint: "iPhone",
      },
    },
    {
      why: "a brand must be a whole word: 'Sonya' is nobody's camera",
      bytes: jpeg(segment(0xfe, ascii("Sonya and PIXEL"))),
      want: {
        hasExifSegment: false,
        hasGpsTagHint: false,
        metadataBytesFound: 17,
        cameraHint: "Pixel",
      },
    },
    {
      why: "only the first 508 bytes of a segment are read as text",
      bytes: jpeg(segment(0xe1, [...new Array(508).fill(0x20), ...ascii("Exif Nikon")])),
      want: {
        hasExifSegment: false,
        hasGpsTagHint: false,
        metadataBytesFound: 520,
        cameraHint: null,
      },
    },
    {
      why: "a segment running past the end stops the walk uncounted",
      bytes: new Uint8Array([
        0xff,
        0xd8,
        ...segment(0xfe, ascii("ok")),
        0xff,
        0xe1,
        0x10,
        0x00,
        0x45,
      ]),
      want: {
        hasExifSegment: false,
        hasGpsTagHint: false,
        metadataBytesFound: 4,
        cameraHint: null,
      },
    },
    {
      why: "a length below 2 stops the walk",
      bytes: new Uint8Array([0xff, 0xd8, 0xff, 0xe1, 0x00, 0x01, ...ascii("Exif")]),
      want: {
        hasExifSegment: false,
        hasGpsTagHint: false,
        metadataBytesFound: 0,
        cameraHint: null,
      },
    },
    {
      why: "a PNG tEXt chunk of 20 bytes counts 32 bytes",
      bytes: png(
        chunk("IHDR", new Array(13).fill(0)),
        chunk("tEXt", ascii("Comment\0hello world!")),
        chunk("IEND", []),
      ),
      want: {
        hasExifSegment: true,
        hasGpsTagHint: false,
        metadataBytesFound: 32,
        cameraHint: null,
      },
    },
    {
      why: "PNG eXIf and tIME both count; chunks after IEND are not read",
      bytes: png(
        chunk("eXIf", [1, 2, 3]),
        chunk("tIME", [0, 0, 0, 0, 0, 0, 0]),
        chunk("IEND", []),
        chunk("tEXt", [1]),
      ),
      want: {
        hasExifSegment: true,
        hasGpsTagHint: false,
        metadataBytesFound: 34,
        cameraHint: null,
      },
    },
    {
      why: "other files give the empty report",
      bytes: new Uint8Array(ascii("GIF89a")),
      want: {
        hasExifSegment: false,
        hasGpsTagHint: false,
        metadataBytesFound: 0,
        cameraHint: null,
      },
    },
  ])("$why", ({ bytes, want }) => {
    expect(imageMetadataReport(bytes)).toStrictEqual(want);
  });

  it("keeps the report's key order", () => {
    expect(Object.keys(imageMetadataReport(new Uint8Array()))).toEqual([
      "hasExifSegment",
      "hasGpsTagHint",
      "metadataBytesFound",
      "cameraHint",
    ]);
  });
});

describe("imageMetadataReport on camera photographs", () => {
  const REAL = resolve(import.meta.dirname, "../../../fixtures/real");
  it.each([
    {
      file: "photo-nikon-exif-gps.jpg",
      want: {
        hasExifSegment: true,
        hasGpsTagHint: true,
        metadataBytesFound: 16080,
        cameraHint: "Nikon",
      },
    },
    {
      file: "photo-samsung-exif.jpg",
      want: {
        hasExifSegment: true,
        hasGpsTagHint: false,
        metadataBytesFound: 4577,
        cameraHint: "Samsung",
      },
    },
  ])("$file", ({ file, want }) => {
    expect(imageMetadataReport(new Uint8Array(readFileSync(resolve(REAL, file))))).toStrictEqual(
      want,
    );
  });
});
