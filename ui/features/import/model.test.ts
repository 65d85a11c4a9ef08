import { describe, expect, it } from "vitest";
import { asBookmarks, browserImportNotice, releaseLine } from "./model";

describe("import dialog texts", () => {
  it("browser import notices", () => {
    expect(browserImportNotice(12, "Google Chrome")).toBe(
      "Imported 12 bookmarks directly from Google Chrome in <100 ms!",
    );
    expect(browserImportNotice(0, "Vivaldi")).toBe(
      "No bookmarks found in Vivaldi Default profile.",
    );
  });

  it("the release line says verified only for a signed manifest", () => {
    expect(
      releaseLine({ latestVersion: "5.4.0", pqAlgorithm: "FIPS-204-ML-DSA-87", verified: true }),
    ).toBe("Verified v5.4.0 signed release manifest via FIPS-204-ML-DSA-87 (zero telemetry).");
    expect(
      releaseLine({
        latestVersion: "3.1.0",
        pqAlgorithm: "NIST-FIPS-204-ML-DSA-87",
        verified: false,
      }),
    ).not.toContain("Verified");
  });

  it("keeps title, address and folder of imported bookmarks", () => {
    expect(
      asBookmarks([
        { title: "", url: "https://a.example/", folder: "Bar", sourceBrowser: "Google Chrome" },
        { title: "x" },
      ]),
    ).toEqual([{ title: "https://a.example/", url: "https://a.example/", folder: "Bar" }]);
  });
});
