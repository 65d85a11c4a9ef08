import { describe, expect, it } from "vitest";
import {
  emptyLedger,
  ledgerTick,
  mergeLedger,
  vickreyClearing,
  type AttentionLedger,
} from "./ledger";

describe("vickreyClearing", () => {
  it.each([
    {
      why: "three fixed sponsors",
      sponsors: undefined,
      want: { winner: "Atelier Chronométrie Genève", rate: 1.61 },
    },
    {
      why: "one sponsor pays 0.85 of its own bid plus a cent",
      sponsors: [{ maisonName: "Solo", maxBidEurPerHour: 2 }],
      want: { winner: "Solo", rate: 1.71 },
    },
    {
      why: "never more than the winner's own bid",
      sponsors: [
        { maisonName: "A", maxBidEurPerHour: 1 },
        { maisonName: "B", maxBidEurPerHour: 1 },
      ],
      want: { winner: "A", rate: 1 },
    },
    {
      why: "rounded to four decimals",
      sponsors: [
        { maisonName: "A", maxBidEurPerHour: 3 },
        { maisonName: "B", maxBidEurPerHour: 1.123456 },
      ],
      want: { winner: "A", rate: 1.1335 },
    },
  ])("$why", ({ sponsors, want }) => {
    expect(vickreyClearing(sponsors)).toStrictEqual(want);
  });
});

describe("ledgerTick", () => {
  it("gains 60 seconds and 12 ticks of gross in a minute, with the shares of the gross", () => {
    let ledger: AttentionLedger | null = null;
    for (let i = 0; i < 12; i++) ledger = ledgerTick(ledger, "en.wikipedia.org/wiki/Tide");
    // Every stored figure is rounded to 6 decimals at each tick, so a minute drifts by a few
    // millionths from the exact sum.
    const gross = 12 * ((1.61 / 3600) * 5);
    expect(ledger!.verifiedAttentionSeconds).toBe(60);
    expect(ledger!.grossClearedEur).toBeCloseTo(gross, 5);
    expect(ledger!.citizen80PctEur).toBeCloseTo(0.8 * gross, 5);
    expect(ledger!.platformBrand100BpsEur).toBeCloseTo(0.01 * gross, 5);
    expect(ledger!.publisherCreditsByDomain["en.wikipedia.org"]).toBeCloseTo(0.1 * gross, 5);
  });

  it.each(["", "not a url at all", "https://"])("credits no publisher for %j", (url) => {
    expect(ledgerTick(null, url).publisherCreditsByDomain).toEqual({});
  });

  it("merges a partial ledger over the empty one and replaces a stale rate", () => {
    const next = ledgerTick({ verifiedAttentionSeconds: 10, vickreyClearingRateEurPerHour: 9 }, "");
    expect(next.verifiedAttentionSeconds).toBe(15);
    expect(next.vickreyClearingRateEurPerHour).toBe(1.61);
    expect(Object.keys(next)).toEqual(Object.keys(emptyLedger()));
  });

  it("drops stored values that are not finite numbers", () => {
    const merged = mergeLedger({
      grossClearedEur: "lots",
      publisherCreditsByDomain: { "a.b": "x", "c.d": 2 },
    });
    expect(merged.grossClearedEur).toBe(0);
    expect(merged.publisherCreditsByDomain).toEqual({ "c.d": 2 });
  });
});
