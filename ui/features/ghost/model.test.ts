import { describe, expect, it } from "vitest";
import { disarmDocument } from "./disarm";
import { counters, findings, ghostLink, readAloudText } from "./model";
import { NO_DOCUMENT, SERVICE_UNREACHABLE, screenFor } from "./useGhost";

const CLOUD = "https://cloud.tovren.invalid";

describe("ghostLink", () => {
  it.each([
    [
      "a page served over https keeps its own origin",
      "https:",
      "https://tovren.example",
      "https://tovren.example",
    ],
    ["and over http", "http:", "http://127.0.0.1:8080", "http://127.0.0.1:8080"],
    ["inside the desktop program the cloud origin stands in", "tovren:", "tovren://app", CLOUD],
  ])("%s", (_why, protocol, origin, base) => {
    const url = "https://news.example.org/a b?x=1&y=2#top";
    expect(ghostLink({ protocol, origin }, CLOUD, url)).toBe(
      base + "/ghost?u=https%3A%2F%2Fnews.example.org%2Fa%20b%3Fx%3D1%26y%3D2%23top",
    );
  });
});

describe("what the view shows and says", () => {
  const paragraphs = Array.from(
    { length: 8 },
    (_, i) => `<p>Paragraph number ${i + 1} of the article body.</p>`,
  );
  const doc = disarmDocument(
    "<title>Story</title><form></form><iframe></iframe><div onclick=x></div>" +
      '<script src="https://www.googletagmanager.com/gtm.js"></script>' +
      "<p>Connect wallet to claim your urgent airdrop today!</p>" +
      paragraphs.join(""),
    "http://192.168.10.1/login",
    "http://192.168.10.1/login",
    4,
    9,
  );

  it("reads the title, then the first six blocks", () => {
    expect(readAloudText(doc)).toBe(
      "Story. Connect wallet to claim your urgent airdrop today! " +
        [1, 2, 3, 4, 5].map((n) => `Paragraph number ${n} of the article body.`).join(" "),
    );
  });

  it("adds frames to forms and widgets to handlers in the counters", () => {
    expect(counters(doc)).toEqual([
      { label: "Scripts Stripped", value: 1 },
      { label: "Cookies Dropped", value: 4 },
      { label: "Frames/Forms", value: 2 },
      { label: "Trackers/Events", value: 2 },
    ]);
  });

  it("lists the address's findings before the page's scam flags", () => {
    const list = findings(doc);
    expect(list.slice(0, -1)).toEqual(doc.audit.phishing.threatVectors);
    expect(list.at(-1)).toBe("Crypto / Seed-Phrase Harvesting Language");
  });

  it.each([
    [
      "an answer with a document shows it",
      { ok: true as const, isolated: doc },
      { kind: "document", doc },
    ],
    [
      "an error text is shown as given",
      { ok: false as const, error: "HTTP 502" },
      { kind: "failed", error: "HTTP 502" },
    ],
    [
      "a failure without text gets the fixed one",
      { ok: false as const, error: "" },
      { kind: "failed", error: NO_DOCUMENT },
    ],
    ["a call that threw", null, { kind: "failed", error: SERVICE_UNREACHABLE }],
  ])("screens: %s", (_why, result, screen) => {
    expect(screenFor(result)).toEqual(screen);
  });
});
