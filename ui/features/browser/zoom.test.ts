import { describe, expect, it } from "vitest";
import { nextZoom, zoomLabel } from "./zoom";

describe("zoom steps", () => {
  // [from, step, to]
  const rows: [number, 1 | -1 | 0, number][] = [
    [1, 1, 1.1],
    [1, -1, 0.9],
    [1.1, -1, 1],
    [2.5, 0, 1],
    [0.3, -1, 0.3], // the smallest level holds
    [5, 1, 5], // the largest level holds
    [1.05, 1, 1.1], // a level between steps moves to the next one
    [1.05, -1, 1],
    [7, -1, 5], // out of range comes back in
    [Number.NaN, 1, 1],
  ];
  it.each(rows)("%s step %s → %s", (from, step, to) => {
    expect(nextZoom(from, step)).toBe(to);
  });

  it("labels levels as whole percentages", () => {
    expect([1, 1.1, 0.67, 1.25].map(zoomLabel)).toEqual(["100%", "110%", "67%", "125%"]);
  });
});
