import { describe, expect, it } from "vitest";
import { originCanAnswer } from "./cloud";

describe("originCanAnswer", () => {
  it.each([
    ["https://cloud.tovren.invalid", false, "a name under .invalid never resolves"],
    ["https://CLOUD.Tovren.INVALID:8443/", false, "letter case and port change nothing"],
    ["https://cloud.tovren.invalid./", false, "nor does the fully qualified form"],
    ["http://invalid", false, "the reserved label itself"],
    ["", false, "no origin at all"],
    ["not a url", false, "a malformed origin"],
    ["https://cloud.tovren.com", true, "a real name may answer"],
    ["https://invalid.example.org", true, "only the last label counts"],
    ["https://cloud.invalidated.net", true, "a label that merely starts with the word"],
    ["http://127.0.0.1:9", true, "a loopback address may answer (or refuse at once)"],
  ])("%s → %s (%s)", (origin, want) => {
    expect(originCanAnswer(origin)).toBe(want);
  });
});
