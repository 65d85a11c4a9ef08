import { describe, expect, it } from "vitest";
import { armorTick, INITIAL_ARMOR } from "./armor";
import { decoyPersona, dohLines, sanitizerLines, shieldCards, validDuressCode } from "./model";

describe("shield dialog model", () => {
  it("counts down from 24, restarting at 30 after 1 with one more rotation", () => {
    let s = INITIAL_ARMOR;
    for (let i = 0; i < 23; i++) s = armorTick(s);
    expect(s).toEqual({ countdown: 1, rotations: 1482 });
    s = armorTick(s);
    expect(s).toEqual({ countdown: 30, rotations: 1483 });
  });

  it("cards fall back when the status has no numbers", () => {
    expect(shieldCards(null)).toEqual({
      rules: "148 Networks",
      blocked: "0",
      engine: "Wire-Speed Shield Ready",
    });
    expect(shieldCards({ activeFilterRules: 95, trackersBlocked: 7, engine: "E" })).toEqual({
      rules: "95 Networks",
      blocked: "7",
      engine: "E",
    });
  });

  it("lookup lines", () => {
    const lines = dohLines({
      ok: true,
      domain: "ads.example",
      provider: "Quad9 9.9.9.9 Swiss Threat-Blocking DoH",
      latencyMs: 23,
      dnssecAuthenticated: false,
      blockedMalwareOrAd: true,
      answers: [{ name: "ads.example", recordType: 1, ttl: 60, data: "0.0.0.0" }],
    });
    expect(lines.heading).toBe("Quad9 9.9.9.9 Swiss Threat-Blocking DoH (23 ms)");
    expect(lines.dnssec).toBe("DNSSEC AD: UNSIGNED");
    expect(lines.sinkholed).toBe(true);
    expect(lines.answers[0]).toContain("0.0.0.0");
  });

  it("sanitizer lines", () => {
    expect(
      sanitizerLines({
        cleanUrl: "https://a/",
        removedParams: [],
        isBlockedTrackerHost: false,
        matchedRule: null,
      }),
    ).toEqual({ clean: "Clean URL: https://a/", stripped: "None present" });
    expect(
      sanitizerLines({
        cleanUrl: "https://x.doubleclick.net/",
        removedParams: ["utm_source", "gclid"],
        isBlockedTrackerHost: true,
        matchedRule: "doubleclick.net",
      }).stripped,
    ).toBe("utm_source, gclid • BLOCKED HOST (doubleclick.net)");
  });

  it.each([
    ["7391", true],
    ["12345678", true],
    ["123", false],
    ["123456789", false],
    ["12a4", false],
  ])("duress code %j valid: %s", (code, ok) => {
    expect(validDuressCode(code)).toBe(ok);
  });

  it("decoy persona: DECOY- and 8 upper-case hex digits, age 35 to 79", () => {
    const low = decoyPersona(() => 0);
    const high = decoyPersona(() => 0.999999);
    expect(low.id).toBe("DECOY-00000000");
    expect(high.id).toBe("DECOY-FFFFFFFF");
    expect([low.age, high.age]).toEqual([35, 79]);
  });
});
