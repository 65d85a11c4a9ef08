import { describe, expect, it } from "vitest";
import {
  BUILT_IN_EDITIONS,
  byPlatform,
  downloadUrl,
  formatSize,
  mergeCatalogue,
} from "./catalogue";

const DEB = BUILT_IN_EDITIONS[0]!.fileName;
const DIGEST = "ab".repeat(32);

describe("mergeCatalogue", () => {
  it("fills in the figures of a built-in edition and adds new editions after it", () => {
    const merged = mergeCatalogue({
      editions: [
        { fileName: DEB, sizeBytes: 48_213_004, sha256: DIGEST.toUpperCase() },
        {
          platform: "Linux",
          edition: "arm64",
          fileName: "tovren-browser_5.4.0_arm64.deb",
          sizeBytes: 1,
        },
      ],
    });
    expect(merged[0]).toMatchObject({ fileName: DEB, sizeBytes: 48_213_004, sha256: DIGEST });
    expect(merged[1]).toMatchObject({ edition: "arm64", sha256: null });
  });

  it.each([
    ["no answer", null],
    ["not an object", [1, 2]],
    ["no list", { editions: "x" }],
    [
      "a path instead of a file name",
      { editions: [{ platform: "L", edition: "e", fileName: "../x.deb" }] },
    ],
    [
      "a URL instead of a file name",
      { editions: [{ platform: "L", edition: "e", fileName: "https://evil/x" }] },
    ],
    [
      "a digest that is not 64 hex digits",
      { editions: [{ fileName: DEB, sha256: "zz", sizeBytes: -4 }] },
    ],
  ])("keeps the built-in list for %s", (_why, published) => {
    expect(mergeCatalogue(published)).toEqual(BUILT_IN_EDITIONS);
  });
});

describe("catalogue helpers", () => {
  it.each([
    [999, "999 B"],
    [48_213_004, "48.2 MB"],
    [1_500_000_000, "1.5 GB"],
  ])("formats %i bytes as %s", (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });

  it("links under the releases folder and groups by platform", () => {
    expect(downloadUrl("https://cloud.example", "a b.deb")).toBe(
      "https://cloud.example/releases/a%20b.deb",
    );
    const groups = byPlatform(
      mergeCatalogue({ editions: [{ platform: "Windows", edition: "x64", fileName: "t.msi" }] }),
    );
    expect(groups.map(([p]) => p)).toEqual(["Linux", "Windows"]);
  });
});
